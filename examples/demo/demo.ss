REM placeholder
