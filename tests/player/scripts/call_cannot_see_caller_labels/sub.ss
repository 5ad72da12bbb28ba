# a called script has only its own labels
goto "mainlabel"
