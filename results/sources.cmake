# The core's files in results/: the results file read, indexed and
# converted into the module, its record, and what the charts draw.
velunor_core_sources(
  chartgeometry.cpp
  chartgeometry.h
  conversion.cpp
  conversion.h
  drawnline.cpp
  drawnline.h
  modulerecord.cpp
  modulerecord.h
  pointview.cpp
  pointview.h
  series.cpp
  series.h
  seriesheld.h
  seriesindex.cpp
  seriesindex.h
  seriesreader.cpp
  seriesreader.h
  seriesvalue.cpp
  seriesvalue.h
  sharedindex.cpp
  sharedindex.h
  timeaxis.cpp
  timeaxis.h
)
