# The core's files in results/atp/: ATP's .pl4 and COMTRADE files read, the
# time step of a series, and the COMTRADE and CSV outputs.
velunor_core_sources(
  atpcsv.cpp
  atpcsv.h
  atpfile.cpp
  atpfile.h
  comtradereader.cpp
  comtradereader.h
  comtradewriter.cpp
  comtradewriter.h
  pl4reader.cpp
  pl4reader.h
  recording.cpp
  recording.h
  timestep.cpp
  timestep.h
)
