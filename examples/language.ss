# A first look at QuarnScript: variables, arithmetic, strings, loops and subroutines.
# The trace file shows every executed line; DEBUGTEXT adds the results.
DEBUGFILE "language-trace.txt"

# The first twelve Fibonacci numbers, collected in one text.
VARSET A 0
VARSET B 1
VARSET N 0
VARSET FIB ""
:FIBLOOP
VARSET FIB "%FIB% %A%"
COMPUTE C = A + B ; VARSET A B ; VARSET B C
COMPUTE N = N + 1
IF N < 12 GOTO "FIBLOOP"
STRTRIM FIB "%FIB%"
DEBUGTEXT "Fibonacci: %FIB%"

# Primes below 50 by trial division, through a subroutine.
VARSET P 2
VARSET PRIMES ""
:PRIMELOOP
GOSUB "ISPRIME"
IF ISPRIME = 1 VARSET PRIMES "%PRIMES% %P%"
COMPUTE P = P + 1
IF P < 50 GOTO "PRIMELOOP"
STRTRIM PRIMES "%PRIMES%"
DEBUGTEXT "Primes: %PRIMES%"

STRUCASE SHOUT "quarn scripts run here"
STRLENGTH LEN "%SHOUT%"
DEBUGTEXT "%SHOUT% (%LEN% characters)"
EXIT

:ISPRIME
VARSET ISPRIME 1
VARSET D 2
:DIVLOOP
COMPUTE SQ = D * D
IF SQ > P RETURN
COMPUTE R = P % D
IF R = 0 VARSET ISPRIME 0 ; RETURN
COMPUTE D = D + 1
GOTO "DIVLOOP"
