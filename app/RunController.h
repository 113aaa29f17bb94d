#pragma once
// The life of the window's batch runs: the run state, the worker thread, and
// the start, stop, completion, failure and close transitions, all in one
// place. What a transition shows is left to the window (RunWindow); what the
// worker reads and writes goes through the GuiRunPort.
//
// A stop cuts the run off at once: the window is idle again inside the
// press, and nothing the stopped worker still posts is shown. The Convert
// button stays disabled until that worker has ended; a press that comes in
// that interval anyway (a queued click) is held, and the new run begins as
// soon as the old worker has ended; a second press drops it. Nothing on the
// GUI thread waits for a worker except Close(), which cuts the run off
// first; the worker never waits for the GUI thread.
#include <functional>
#include <memory>
#include <string>

class GuiRunPort;
class Search;

namespace engine {
class Converter;
}

// What the run states look like in the window; GUI thread.
class RunWindow {
public:
    virtual ~RunWindow() = default;
    // A run starts, or a press waits for the stopped worker: the stop caption.
    virtual void ShowRunning() = 0;
    // The window's end of a run (FinishConversion): idle look and summary.
    virtual void ShowFinished() = 0;
    // A file error ended the run: idle look and the error.
    virtual void ShowFailed(const std::string& error) = 0;
    virtual void EnableConvert(bool enabled) = 0;
    // The source-folder text a run starts from.
    virtual std::string RunSource() = 0;
    // The target folder whose tree the run writes into
    // (engine::Converter::IntoFolder); empty: beside the inputs.
    virtual std::string RunTarget() { return {}; }
};

class RunController {
public:
    enum class State {
        Idle,      // no worker
        Running,   // a worker converts
        Finishing, // the run has ended or been stopped; its worker is ending
        StartHeld, // a press waits for the stopped worker to end
    };

    RunController(RunWindow& window, GuiRunPort& port, engine::Converter& converter);
    ~RunController(); // cuts a run off and joins its worker, showing nothing
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    State Current() const { return state_; }
    // A run is in progress as the user sees it: the stop caption is shown.
    bool Converting() const { return state_ == State::Running || state_ == State::StartHeld; }
    bool WorkerAlive() const { return search_ != nullptr; }
    const Search* Worker() const { return search_.get(); }

    // The Convert button was pressed.
    void Press();
    // Stops a run in progress (or drops a start held for the stopped
    // worker) as a press does; nothing when no run is in progress.
    void StopRun();
    // The window's end of a run, as the stop and the completion call it.
    void Finish();
    // The window closes: stops a run as a press would, then waits for its
    // worker, which never waits for this thread.
    void Close();

    // From the port's posted writes.
    void Completed();
    void Failed(const std::string& error);
    void WorkerEnded();

private:
    void Start();
    void Stop();
    void Release();

    RunWindow& window_;
    GuiRunPort& port_;
    engine::Converter& converter_;
    State state_ = State::Idle;
    std::unique_ptr<Search> search_;
};
