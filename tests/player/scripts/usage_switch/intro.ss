DEBUGFILE "trace.txt"
