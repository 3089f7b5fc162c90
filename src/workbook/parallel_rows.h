// Reading the rows of a sheet on several threads, with exactly the outcome of
// the reading in order.
//
// Takes the opened workbook, a sheet name, a RowSink and the options. Hands
// the sink, on the calling thread, exactly what ReadSheetRowsInOrder hands
// it: the same rows in sheet order with the same row numbers and texts, the
// same failure with the same message (and nothing after it, EndOfRows only
// after a reading that ended well), and texts valid as long: a row's texts
// through the call for the row after it (EndOfRows after the last). The
// deferred member checks are made by the same PartStream as there, at the
// same points of the reading.
//
// How: a feeder thread takes the inflated part piece by piece (inflated
// ahead on PartStream's helper thread) and cuts it into stretches that begin
// at a row element (at least `chunk_bytes` each); worker threads read each
// stretch on its own (row_chunk.h: the same sheet reader, the same cell
// texts, a number-format cache of each worker's own); the calling thread
// hands the rows on in the stretches' order, each stretch checked against
// the one before it (it must have ended between two rows inside exactly
// worksheet and sheetData, and the new stretch's first row must carry an "r"
// beyond the last entry). A fault of the stream comes after the rows of the
// bytes before it, as in order.
//
// What falls back: whenever a stretch cannot be read on its own (anything
// the scanner gives up on, such as CDATA, a processing instruction, a
// DOCTYPE or a syntax error; a cut that proves to lie inside a comment or
// another element; a first row without "r" or one that does not go beyond
// the row before; no row element to cut at within `max_chunk_bytes`; a part
// in another encoding than UTF-8), the sink is told Restart if it has
// received any row, and the part is read again from its start by
// ReadSheetRowsInOrder, whose outcome is then the outcome: so every syntax
// error comes from expat over the whole part, with its line number counted
// from the part's start. Never logs. Memory: the stretches in flight
// (`in_flight`), each its bytes and its rows' texts, plus the two whose texts
// the sink may still view; threads (the feeder, the workers) are started and
// joined within the call, and the stream is the feeder's alone until it has
// been joined.
#pragma once

#include <cstddef>
#include <string_view>

#include "result.h"
#include "workbook/package.h"
#include "workbook/sheet.h"

namespace workbook {

// What a reading did, for tests and measurements.
struct ParallelReport {
  std::size_t stretches = 0;  // stretches whose rows were handed on
  bool in_order = false;      // the part was read by ReadSheetRowsInOrder
};

struct ParallelOptions {
  // Threads that read stretches; with 1 or fewer, ReadSheetRowsInOrder
  // reads the sheet alone.
  unsigned workers = 1;
  // A stretch ends at the first row element that starts at or after this
  // many bytes into it.
  std::size_t chunk_bytes = std::size_t{1} << 20;
  // A stretch that finds no row element to end at within this many bytes:
  // the part is read in order instead.
  std::size_t max_chunk_bytes = std::size_t{16} << 20;
  // Stretches handed to the workers and not yet passed on, at most; 0 for
  // twice the workers.
  std::size_t in_flight = 0;
  // Filled in when given.
  ParallelReport* report = nullptr;
};

// Beyond this many workers the calling thread (the rows handed on) and the
// inflating are the whole time, and more workers add nothing.
inline constexpr unsigned kMaxSheetWorkers = 4;

// From the processors the process may run on: one reads in order; two get a
// worker each; from three on, one worker fewer than processors, at most
// kMaxSheetWorkers. A build with YEARLOOM_TEST_CHUNK_BYTES set
// (for the tests) cuts stretches of that many bytes and uses at least two
// workers, so that every reading crosses stretches.
ParallelOptions DefaultParallelOptions();

// Errors: those of ReadSheetRowsInOrder, the same in every case.
Result<void> ReadSheetRowsParallel(Workbook& workbook, std::string_view sheet_name, RowSink& sink,
                                   const ParallelOptions& options);

}  // namespace workbook
