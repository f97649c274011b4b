// Returns 1 on every call, using no input or state.
int one()
{
    return 1;
}
