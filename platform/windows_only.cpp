// On Windows every platform service comes from the system; this file gives the library a source.
