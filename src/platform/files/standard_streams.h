// Standard input, output and error as the program was given them.
#pragma once

// A closed standard stream gets /dev/null, read-only, in its place: a file opened later never
// takes its number (and bakeUI's lines with it), and a write to it still fails as it would.
void holdClosedStandardStreams();
