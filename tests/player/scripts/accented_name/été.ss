DEBUGFILE "trace.txt"
DEBUGTEXT "ran"
