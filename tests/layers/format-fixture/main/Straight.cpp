// Returns its argument unchanged, with braces and body on separate lines.
int straight(int a)
{
    return a;
}
