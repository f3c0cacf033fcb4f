#pragma once

// Keeps other X clients from corrupting the program's memory through the selections it owns.
//
// Once the program owns PRIMARY (text selected in an entry box) or CLIPBOARD (text copied), any
// client may ask it for the target MULTIPLE: a list of (target, property) atom pairs that the
// client has put in a property of its own window. Qt 6.4's X11 clipboard reads that property
// into an array of whole pairs and then copies every byte of it there, so a list of an odd number
// of atoms writes past the array's end, and an empty list allocates an array that it never frees.
//
// This answers such a request itself before Qt sees it, as a selection owner refuses a
// conversion: a SelectionNotify with the property None. Refused are: a list that is not 32-bit
// atoms, is empty or is not a whole number of pairs, and a list of more than MaxMultiplePairs
// pairs (each pair costs Qt a round trip to the server, and no client asks for more than a
// handful of targets). A well-formed list goes on to Qt. From the check until Qt has read the list
// the server is grabbed, so that the requestor cannot change the list in between.
//
// Does nothing on other platforms, or when the program was built without libxcb.

inline constexpr int MaxMultiplePairs = 256;

void guardSelectionRequests();
