# Stands in for a program that never asks: it starts at once and ends.
echo "PID $$ executing as user $UID"
echo "done"
