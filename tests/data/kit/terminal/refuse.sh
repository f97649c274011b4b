# Stands in for a program that refuses outright, without a prompt.
echo "alice is not in the sudoers file.  This incident will be reported."
exit 1
