#pragma once

// Which standard streams (descriptors 0, 1 and 2) were closed when the
// process started.
struct StandardStreams {
    bool inputClosed = false;
    bool outputClosed = false;
    bool errorClosed = false;
};

// Points every closed standard descriptor at the null device and says which
// were closed. Without it, the first file the program opens (the preference
// file, the database) would take the free number and receive what is meant
// for standard output. Call before anything opens a file. Where the system
// has no such descriptors this reports all three open.
StandardStreams secureStandardStreams();
