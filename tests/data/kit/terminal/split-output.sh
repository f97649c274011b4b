# Writes a line, a marker and a character each in two parts. Before each part after the first it waits for a line
# typed into the terminal (not echoed), so that each part arrives in a read of its own.
stty -echo
printf 'first half, '
read -r _
printf 'second half\n'
read -r _
printf -- '---Fini'
read -r _
printf 'shed---\n'
read -r _
printf 'Gr\303'
read -r _
printf '\274\303\237e\r'
read -r _
printf '\n'
