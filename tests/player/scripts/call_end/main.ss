DEBUGFILE "trace.txt"
CALL "sub" ; DEBUGTEXT "not reached"
DEBUGTEXT "not reached either"
