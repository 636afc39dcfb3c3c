@echo off
prompt $p$g
path c:\dos;c:\windows;c:\gus
set temp=c:\windows\temp
C:\DOS\SMARTDRV.EXE /X
SET ULTRASND=240,1,1,11,7
SET ULTRADIR=C:\GUS
c:\gus\ultinit -ei
goto %config%

:WIN
lh c:\dos\mscdex.exe /d:mscd001 /l:e
lh c:\windows\mouse.com
win
goto end

:GAMES
lh c:\dos\mscdex.exe /d:mscd001 /l:e
lh c:\windows\mouse.com
goto end

:DOS
lh c:\windows\mouse.com
:end
