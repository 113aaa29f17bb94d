#include "RunController.h"

#include "GuiRunPort.h"
#include "Search.h"
#include "engine/Converter.h"

#include <exception>

RunController::RunController(RunWindow& window, GuiRunPort& port, engine::Converter& converter)
    : window_(window), port_(port), converter_(converter)
{
}

RunController::~RunController()
{
    if (search_) { // the window has not closed: the worker must not outlive the port
        port_.CutOff();
        search_->Join();
    }
}

void RunController::Press()
{
    switch (state_) {
    case State::Idle:
        window_.ShowRunning();
        Start();
        break;
    case State::Running:
        Stop();
        break;
    case State::Finishing: // the last run's worker is still ending
        state_ = State::StartHeld;
        window_.ShowRunning();
        break;
    case State::StartHeld: // a second press drops the held start
        Finish();
        break;
    }
}

void RunController::StopRun()
{
    if (Converting())
        Press();
}

void RunController::Start()
{
    converter_.IntoFolder = window_.RunTarget();
    port_.BeginRun(!converter_.IntoFolder.empty());
    converter_.BeginRun(window_.RunSource());
    state_ = State::Running;
    GuiRunPort& port = port_;
    engine::Converter& converter = converter_;
    // The walk, then the completion posted to the GUI thread; a file error
    // ends the run with the error shown instead of the summary. The last act
    // announces the end, upon which the window joins the worker.
    search_ = std::make_unique<Search>(
        [&port, &converter] {
            try {
                converter.ConvertFolders();
                if (!port.StopRequested())
                    port.PostCompleted();
            } catch (const std::exception& error) {
                port.PostFailed(error.what());
            }
        },
        [&port] { port.PostEnded(); });
    search_->Start();
}

void RunController::Stop()
{
    port_.CutOff();
    if (search_)
        window_.EnableConvert(false); // until the stopped worker has ended
    Finish();
}

void RunController::Finish()
{
    if (state_ != State::Idle)
        state_ = search_ ? State::Finishing : State::Idle;
    window_.ShowFinished();
}

void RunController::Completed()
{
    // A press handled just before (a stop) has already made the window idle.
    if (state_ == State::Running && !port_.IsCutOff())
        Finish();
}

void RunController::Failed(const std::string& error)
{
    if (state_ != State::Running || port_.IsCutOff())
        return;
    state_ = State::Finishing;
    window_.ShowFailed(error);
}

void RunController::WorkerEnded()
{
    if (!search_ || !search_->Ended())
        return;
    Release();
    if (state_ == State::StartHeld)
        Start();
    else if (state_ == State::Finishing)
        state_ = State::Idle;
}

void RunController::Release()
{
    search_->Join();
    search_.reset();
    window_.EnableConvert(true);
}

void RunController::Close()
{
    if (Converting())
        Stop();
    port_.CutOff(); // a worker that is ending after its completion
    if (search_)
        Release();
    state_ = State::Idle;
}
