DEBUGFILE "trace.txt"
CALLANDGOSUB "lib" "second"
DEBUGTEXT R
CALLANDGOSUB "lib" "missing"
