DEBUGTEXT "in sub"
END
DEBUGTEXT "not reached in sub"
