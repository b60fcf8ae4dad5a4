#!/usr/bin/env bash
# The generated projects of the benchmarks, sourced by the scripts that
# measure on them:
#   GenerateProject FOLDER MEMBERS BYTES  one project (Project.vbp) of MEMBERS
#     forms of about BYTES each (CR LF, Windows-1252 text, a designer part
#     before "Attribute VB_Name", one line in 20 holding an old name in mixed
#     case), the projects of bench/console_throughput_bench.sh
#   GenerateFolder FOLDER COUNT  COUNT projects, each in a folder of its own
#     with one member of a few lines that holds an old name, and the old
#     reference, as bench/many_projects_bench.sh makes them

GenerateProject() {  # folder members bytes-per-member
    perl - "$@" <<'PERL'
use strict; use warnings;
my ($dir, $members, $bytes) = @ARGV;
my @old = ("Tulvex.PopUp", "TULVEX.INIT", "tulvex.Version", "Tulvex.TulvexMenuStyle", "tULVEX.pOPUP", "Tulvex.Init");
my @code = (
  "Private Sub cmdOK_Click()",
  "    Dim sText As String, nIndex As Long",
  "    sText = \"Gr\xF6\xDFe pr\xFCfen: \" & txtName.Text & vbCrLf",
  "    If nIndex > 0 Then nIndex = nIndex - 1",
  "    Call m_oList.Add(sText, CStr(nIndex))",
  "' Men\xFC aufbauen und f\xFCr den Benutzer anzeigen",
  "    For i = 1 To UBound(aItems): Debug.Print aItems(i): Next i",
  "    Set oItem = Nothing",
  "End Sub",
  "",
);
mkdir $dir or die "$dir: $!";
open(my $vbp, '>:raw', "$dir/Project.vbp") or die;
print $vbp "Type=Exe\r\n";
print $vbp "Reference=*\\G{6A0C4B11-0D2F-4B7E-9A51-3E8C2D7F1A40}#1.0#0#C:\\Windows\\System32\\tulvex.dll#Tulvex 1.0\r\n";
for my $n (1 .. $members) {
  my $name = sprintf("Form%04d", $n);
  print $vbp "Form=$name.frm\r\n";
  my $text = "VERSION 5.00\r\nBegin VB.Form $name\r\n   Caption         =   \"Tulvex.PopUp Men\xFC\"\r\n"
           . "   ClientHeight    =   3195\r\nEnd\r\nAttribute VB_Name = \"$name\"\r\n";
  my $i = 0;
  while (length($text) < $bytes) {
    $text .= ($i % 20 == 10 ? "    " . $old[int($i / 20) % @old] . " Me, nIndex ' Aufruf" : $code[$i % @code]) . "\r\n";
    $i++;
  }
  open(my $f, '>:raw', "$dir/$name.frm") or die; print $f $text; close $f;
}
print $vbp "Startup=\"Form0001\"\r\n";
close $vbp;
PERL
}

GenerateFolder() {  # folder projects
    perl - "$@" <<'PERL'
use strict; use warnings;
my ($dir, $count) = @ARGV;
mkdir $dir or die "$dir: $!";
for my $i (1 .. $count) {
    my $name = sprintf "P%05d", $i;
    mkdir "$dir/$name" or die;
    open my $vbp, '>:raw', "$dir/$name/$name.vbp" or die;
    print $vbp "Type=Exe\r\n",
        "Reference=*\\G{6A0C4B11-0D2F-4B7E-9A51-3E8C2D7F1A40}#1.0#0#C:\\Windows\\System32\\tulvex.dll#Tulvex 1.0\r\n",
        "Module=modA; modA.bas\r\n";
    close $vbp;
    open my $bas, '>:raw', "$dir/$name/modA.bas" or die;
    print $bas "Attribute VB_Name = \"modA\"\r\n",
        "Public Sub Zeigen()\r\n",
        "    Tulvex.PopUp Me, 1 ' Men\xFC\r\n",
        "End Sub\r\n";
    close $bas;
}
PERL
}
