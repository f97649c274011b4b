# Writes a line, a marker and a character each in two parts, with pauses between, so that each arrives in
# two reads.
printf 'first half, '
sleep 0.3
printf 'second half\n'
sleep 0.3
printf -- '---Fini'
sleep 0.3
printf 'shed---\n'
sleep 0.3
printf 'Gr\303'
sleep 0.3
printf '\274\303\237e\r'
sleep 0.3
printf '\n'
