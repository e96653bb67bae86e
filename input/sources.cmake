# The core's files in input/: the input file's rewrite.
velunor_core_sources(
  inputrewrite.cpp
  inputrewrite.h
)
