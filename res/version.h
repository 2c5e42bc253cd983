// The program's version, in one place: the version resource, the build's project version and
// the release package's name are all taken from here.
#pragma once

#define TAVREL_VERSION_MAJOR 1
#define TAVREL_VERSION_MINOR 0
#define TAVREL_VERSION_PATCH 0
#define TAVREL_VERSION_BUILD 1

#define TAVREL_STRINGIFY_(x) #x
#define TAVREL_STRINGIFY(x) TAVREL_STRINGIFY_(x)
#define TAVREL_VERSION_TEXT \
  TAVREL_STRINGIFY(TAVREL_VERSION_MAJOR.TAVREL_VERSION_MINOR.TAVREL_VERSION_PATCH.TAVREL_VERSION_BUILD)
