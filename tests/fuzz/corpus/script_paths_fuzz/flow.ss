# The trace of jumps, conditions, chains and subroutines.
DEBUGFILE "trace.txt"
VARSET A 1
:LOOP
COMPUTE A = A + 1 ; IF A < 3 GOTO "LOOP"
IF A = 1 VARSET B 1 ; VARSET C 1
IF A = 3 VARSET B 1 ; VARSET C 1
GOSUB "SUB"
DEBUGTEXT "back"
EXIT
:SUB
GOSUB "INNER"
RETURN
:INNER
RETURN
