#pragma once
// Start-up timing for the benchmarks; does nothing unless the environment variable
// VANTEL_EXIT_AFTER is set:
//   first-frame  the window has painted its first frame: writes "vantel-probe: first-frame" to
//                standard error and leaves the event loop;
//   count        the dashboard shows a catalogue count above 0 (after the automatic import on an
//                empty profile): writes "vantel-probe: count <n>" and leaves the event loop.
// The benchmark harness measures from starting the process to reading that line.
class QWidget;

namespace startupprobe {

void install(QWidget& window);

} // namespace startupprobe
