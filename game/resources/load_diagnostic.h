#pragma once
// A picture or sound that cannot be loaded gets one line on the debugger
// output (stderr): "halvo: PATH: REASON". The tables show no box for a
// picture that fails to decode, so without this line an author could not
// tell which file is broken or why.

// path: code page 932, as the definition files give it; reason: UTF-8.
void ReportLoadFailure(const char* ansiPath, const char* reasonUtf8);
