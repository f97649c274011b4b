# Stands in for a program that asks for a password on its terminal and checks it: the answer is read without echo,
# as sudo and ssh read it.
read -r -s -p "Password: " answer
echo
if [ "$answer" = "s3cret word" ]; then
    echo "accepted"
    exit 0
fi
echo "Sorry, try again."
exit 1
