#pragma once
// A program started with its standard streams closed ("<&- >&- 2>&-", as some schedulers start
// jobs) would hand descriptors 0, 1 and 2 to the first files it opens, and its standard error
// text would then land in one of them.

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null (0 for reading, 1 and 2 for
// writing): what the program reads there is nothing and what it writes goes nowhere, as when it
// is started with "</dev/null >/dev/null 2>/dev/null". The others are left as they are.
void OpenClosedStandardStreams();
