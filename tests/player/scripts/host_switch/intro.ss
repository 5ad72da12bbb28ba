DEBUGFILE "trace.txt"
DEBUGTEXT "intro ran"
