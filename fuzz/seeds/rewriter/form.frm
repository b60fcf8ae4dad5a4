VERSION 5.00
Begin VB.Form Main
   Caption = "Tulvex.PopUp"
End
Attribute VB_Name = "Main"
Private Sub Form_Load()
    Tulvex.Init Me
    TULVEX.POPUP "Menu"
    Dim s As tulvex.TulvexMenuStyle
    Debug.Print Tulvex.Version ' tulvex.popup in a comment
End Sub
