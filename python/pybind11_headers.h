// pybind11's headers as the Python modules include them: with GCC's null-dereference warning off for their code.
#pragma once

// At -O2 (RelWithDebInfo) GCC warns of a potential null dereference inside pybind11's own inline code
// (detail::clear_patients, through libstdc++'s containers), although both are system headers: it keeps a warning
// unless every call of its inlining chain lies in one. The warning is off for code within this push and pop only,
// so it stays on, as an error, for the modules' own code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <pybind11/numpy.h>  // the emulated board's frames as arrays
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>  // std::vector and the other containers as Python values
#pragma GCC diagnostic pop
