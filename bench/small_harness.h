// A small benchmark harness for the Windows build of the benchmark program,
// with the part of Google Benchmark's interface that the cases use: a State
// iterated by a range-for loop, timing paused and resumed, errors, labels
// and counters, registration with Arg, Unit, Iterations and UseRealTime, and
// the flags bench/run passes (filter, list, minimum time, repetitions in
// random order, a JSON report with medians). It measures wall-clock time
// with std::chrono::steady_clock and grows the iteration count until a run
// lasts the minimum time, as that library does.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

struct Counter {
    double value = 0;
    Counter(double v = 0) : value(v) {}  // NOLINT: assigned from a double, as in the library
    operator double() const { return value; }
};

class State {
public:
    // A variable of this type that the loop never reads is no warning.
    struct __attribute__((unused)) Value {};
    class Iterator {
    public:
        explicit Iterator(State* state) : state_(state) {}
        Value operator*() const { return {}; }
        Iterator& operator++() {
            ++state_->done_;
            return *this;
        }
        bool operator!=(const Iterator&) const { return state_->KeepRunning(); }

    private:
        State* state_;
    };

    State(int64_t iterations, std::vector<int64_t> ranges) : planned_(iterations), ranges_(std::move(ranges)) {}

    Iterator begin() {
        Resume();
        return Iterator(this);
    }
    Iterator end() { return Iterator(this); }

    int64_t range(size_t index = 0) const { return index < ranges_.size() ? ranges_[index] : 0; }
    int64_t iterations() const { return done_; }
    void PauseTiming() { Pause(); }
    void ResumeTiming() { Resume(); }
    void SkipWithError(const char* message) {
        error_ = true;
        message_ = message;
    }
    bool error_occurred() const { return error_; }
    void SetLabel(const std::string& label) { label_ = label; }
    void SetItemsProcessed(int64_t) {}
    void SetBytesProcessed(int64_t) {}

    std::map<std::string, Counter> counters;

    // For the runner.
    double seconds() const { return elapsed_.count(); }
    const std::string& label() const { return label_; }
    const std::string& message() const { return message_; }
    void Finish() { Pause(); }

private:
    using Clock = std::chrono::steady_clock;
    bool KeepRunning() {
        if (error_ || done_ >= planned_) {
            Pause();
            return false;
        }
        return true;
    }
    void Resume() {
        if (!running_) start_ = Clock::now(), running_ = true;
    }
    void Pause() {
        if (running_) elapsed_ += Clock::now() - start_, running_ = false;
    }

    int64_t planned_;
    int64_t done_ = 0;
    std::vector<int64_t> ranges_;
    bool running_ = false;
    Clock::time_point start_{};
    std::chrono::duration<double> elapsed_{0};
    bool error_ = false;
    std::string message_;
    std::string label_;
};

namespace internal {

class Benchmark {
public:
    Benchmark(std::string name, std::function<void(State&)> body) : name_(std::move(name)), body_(std::move(body)) {}
    Benchmark* Arg(int64_t value) {
        args_.push_back(value);
        return this;
    }
    Benchmark* Unit(TimeUnit unit) {
        unit_ = unit;
        return this;
    }
    Benchmark* Iterations(int64_t count) {
        iterations_ = count;
        return this;
    }
    Benchmark* UseRealTime() {
        realTime_ = true;
        return this;
    }

    std::string name_;
    std::function<void(State&)> body_;
    std::vector<int64_t> args_;  // one instance per argument, or one without
    TimeUnit unit_ = kNanosecond;
    int64_t iterations_ = 0;  // 0: grown to the minimum time
    bool realTime_ = false;
};

}  // namespace internal

internal::Benchmark* RegisterBenchmark(const char* name, std::function<void(State&)> body);

void Initialize(int* argc, char** argv);
bool ReportUnrecognizedArguments(int argc, char** argv);
size_t RunSpecifiedBenchmarks();
void Shutdown();

// The value counts as read (and, given as a variable, as changed).
template <typename T>
inline void DoNotOptimize(const T& value) {
    asm volatile("" : : "m"(value) : "memory");
}
template <typename T>
inline void DoNotOptimize(T& value) {
    asm volatile("" : "+m"(value) : : "memory");
}
inline void ClobberMemory() { asm volatile("" : : : "memory"); }

}  // namespace benchmark
