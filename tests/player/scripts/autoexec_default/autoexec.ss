DEBUGFILE "trace.txt"
DEBUGTEXT "autoexec ran"
