# wizard window tests
