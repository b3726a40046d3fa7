// Returns its argument unchanged, on a single line with uneven spacing.
int  crooked( int a ){return a;}
