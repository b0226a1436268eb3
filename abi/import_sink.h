#pragma once
// IImportSink: the host's receiver for one import. The host implements it and lends it to
// Import; the plug-in only calls it, on the thread of the Import call, and keeps no reference.
//
// The table holds exactly these thirteen operations in this order and nothing else: no
// destructor, no further slots. Strings are zero-terminated narrow text (the data file's bytes,
// unconverted), valid only during the call. Only CanContinue's result is read.

#include <cstdint>

#include "calling_convention.h"

struct IImportSink {
  virtual void PELLIM_CALL SetSize(std::int32_t size) = 0;
  virtual void PELLIM_CALL SetPosition(std::int32_t position) = 0;
  virtual void PELLIM_CALL Finish() = 0;
  virtual bool PELLIM_CALL CanContinue() = 0;
  virtual void PELLIM_CALL SetSourceName(const char* name) = 0;
  virtual void PELLIM_CALL SetMode(std::int32_t mode) = 0;
  virtual void PELLIM_CALL BeginRecord() = 0;
  virtual void PELLIM_CALL EndRecord() = 0;
  virtual void PELLIM_CALL SetName(const char* name) = 0;
  virtual void PELLIM_CALL SetValue(double value) = 0;
  virtual void PELLIM_CALL SetValueA(double value) = 0;
  virtual void PELLIM_CALL SetValueB(double value) = 0;
  virtual void PELLIM_CALL SetKind(std::int32_t kind) = 0;
};
