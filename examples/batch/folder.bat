@echo off
rem Converts every .html file in this folder into a .txt file beside it,
rem then counts the failures and the inputs cut at the size limit.
setlocal
set failed=0
set truncated=0
set messages=%TEMP%\plainwrit-messages.txt
for %%f in (*.html) do (
    plainwrit "%%f" "%%~nf.txt" >nul 2>"%messages%"
    if errorlevel 1 (
        set /a failed+=1
    ) else (
        for %%m in ("%messages%") do if %%~zm gtr 0 set /a truncated+=1
    )
    type "%messages%"
)
if exist "%messages%" del "%messages%"
echo %failed% failed, %truncated% truncated
if %failed% gtr 0 exit /b 1
