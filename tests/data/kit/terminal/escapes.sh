# Writes what a colourful shell set-up writes around its prompt.
printf '\033]0;user@host: ~\007\033[?2004h\033[01;32muser@host\033[00m:\033[01;34m~\033[00m$ '
printf '\033[?2004l\n'
