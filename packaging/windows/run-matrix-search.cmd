@echo off
rem Double-clicked, a console program gets a window that closes as soon as
rem the program ends. This runs matrix-search in its window, then keeps the
rem window open until a key is pressed, so that the result can be read.
"%~dp0matrix-search.exe"
echo.
pause
