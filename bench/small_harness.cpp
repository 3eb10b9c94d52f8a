// The runner of the small harness (small_harness.h): flags, the iteration
// count, repetitions in random order with medians, the console lines and
// the JSON report that bench/run reads.
#include "small_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <regex>
#include <thread>

namespace benchmark {

namespace {

// Initialize fills these in, and Instances, Run and RunSpecifiedBenchmarks read them, so parsing
// has to come before the run. The defaults hold for flags that are not given.
struct Flags {
    bool list = false;
    std::string filter;
    std::string out;
    double minTime = 0.5;
    int repetitions = 1;
    bool aggregatesOnly = false;
    bool interleave = false;
};
Flags flags;

// The registry is a function-local static, built on first use, so a registration made during
// static initialisation finds it ready whatever the order of the translation units. It owns the
// pointers until Shutdown.
std::vector<internal::Benchmark*>& Registry() {
    static std::vector<internal::Benchmark*> registry;
    return registry;
}

// One instance: a benchmark with one of its arguments.
struct Instance {
    // Borrowed from the registry, so an instance must not be used after Shutdown.
    const internal::Benchmark* benchmark;
    std::vector<int64_t> ranges;
    std::string name;
};

struct Result {
    std::string name;
    int64_t iterations = 0;
    // Kept in seconds; UnitScale converts it only when it is printed or written.
    double seconds = 0;  // per iteration
    std::string label;
    bool error = false;
    std::string message;
    std::map<std::string, Counter> counters;
    std::string aggregate;  // "" for a run, "median" for the aggregate
};

// Expands the registry in registration order and keeps what the filter matches. A benchmark "x"
// with the arguments 1 and 8 and a fixed count of 5 gives "x/1/iterations:5" and
// "x/8/iterations:5".
std::vector<Instance> Instances() {
    std::vector<Instance> instances;
    for (const internal::Benchmark* b : Registry()) {
        std::vector<std::vector<int64_t>> argumentSets;
        // Without arguments one empty set still yields one instance; state.range() is then 0.
        if (b->args_.empty()) argumentSets.push_back({});
        for (int64_t value : b->args_) argumentSets.push_back({value});
        for (const auto& ranges : argumentSets) {
            std::string name = b->name_;
            for (int64_t value : ranges) name += "/" + std::to_string(value);
            if (b->iterations_ > 0) name += "/iterations:" + std::to_string(b->iterations_);
            if (b->realTime_) name += "/real_time";
            // The search matches anywhere in the full name, suffixes included: "x/1" also selects
            // "x/16" unless the pattern ends in "$".
            if (!flags.filter.empty() && !std::regex_search(name, std::regex(flags.filter))) continue;
            instances.push_back(Instance{b, ranges, name});
        }
    }
    return instances;
}

Result RunOnce(const Instance& instance, int64_t iterations) {
    State state(iterations, instance.ranges);
    instance.benchmark->body_(state);
    // Stops the clock if the body left its loop early; after a loop that ran to its end the clock
    // is already stopped and this changes nothing.
    state.Finish();
    Result result;
    result.name = instance.name;
    result.iterations = iterations;
    result.seconds = state.seconds() / static_cast<double>(iterations);
    result.label = state.label();
    result.error = state.error_occurred();
    result.message = state.message();
    result.counters = state.counters;
    return result;
}

// Grows the iteration count until a run lasts the minimum time; the run that
// does is the measurement.
Result Run(const Instance& instance) {
    if (instance.benchmark->iterations_ > 0) return RunOnce(instance, instance.benchmark->iterations_);
    int64_t iterations = 1;
    for (;;) {
        Result result = RunOnce(instance, iterations);
        // RunOnce divided by the count, so multiplying gives back the length of the whole run.
        double total = result.seconds * static_cast<double>(iterations);
        // An error ends the search at once, as more iterations would not help. The cap is tested
        // after a run, so the last count may lie above it.
        if (result.error || total >= flags.minTime || iterations >= 1000000000) return result;
        // Aims 40% past the minimum, within a growth of 1.5 to 10 times. With a minimum of 0.5 s,
        // a run of 0.1 s gives the factor 7, so 1000 iterations become 7001; a run of 0.01 s would
        // give 70 and is held to 10.
        double factor = total <= 0 ? 10.0 : std::min(10.0, std::max(1.5, 1.4 * flags.minTime / total));
        // The added 1 guarantees progress: 1 * 1.5 truncates to 1 again and would loop forever.
        iterations = static_cast<int64_t>(static_cast<double>(iterations) * factor) + 1;
    }
}

double UnitScale(TimeUnit unit) {
    switch (unit) {
        case kMicrosecond: return 1e6;
        case kMillisecond: return 1e3;
        case kSecond: return 1;
        default: return 1e9;
    }
}

// Must name the same unit that UnitScale converts to, case by case, including the default.
const char* UnitName(TimeUnit unit) {
    switch (unit) {
        case kMicrosecond: return "us";
        case kMillisecond: return "ms";
        case kSecond: return "s";
        default: return "ns";
    }
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\', out += c;
        else if (static_cast<unsigned char>(c) < 0x20) {
            // Backslash, "u", four digits and the NUL take 7 bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void WriteEntry(FILE* out, const Result& r, TimeUnit unit, bool last) {
    const double time = r.seconds * UnitScale(unit);
    std::fprintf(out, "    {\n      \"name\": %s,\n      \"run_name\": %s,\n      \"run_type\": %s,\n",
                 Quoted(r.aggregate.empty() ? r.name : r.name + "_" + r.aggregate).c_str(), Quoted(r.name).c_str(),
                 r.aggregate.empty() ? "\"iteration\"" : "\"aggregate\"");
    if (!r.aggregate.empty()) std::fprintf(out, "      \"aggregate_name\": %s,\n", Quoted(r.aggregate).c_str());
    if (r.error) {
        std::fprintf(out, "      \"error_occurred\": true,\n      \"error_message\": %s,\n", Quoted(r.message).c_str());
    }
    // State measures wall-clock time alone, so both fields carry the same number.
    std::fprintf(out, "      \"iterations\": %lld,\n      \"real_time\": %.10g,\n      \"cpu_time\": %.10g,\n",
                 static_cast<long long>(r.iterations), time, time);
    for (const auto& counter : r.counters) {
        std::fprintf(out, "      %s: %.10g,\n", Quoted(counter.first).c_str(), counter.second.value);
    }
    if (!r.label.empty()) std::fprintf(out, "      \"label\": %s,\n", Quoted(r.label).c_str());
    // This field is written for each entry and comes last, so the optional ones before it can all
    // end in a comma.
    std::fprintf(out, "      \"time_unit\": \"%s\"\n    }%s\n", UnitName(unit), last ? "" : ",");
}

// Takes a copy because it sorts, and needs at least one run. Iterations, label and counters come
// from the middle run, the upper one of two.
Result Median(std::vector<Result> runs) {
    std::sort(runs.begin(), runs.end(), [](const Result& a, const Result& b) { return a.seconds < b.seconds; });
    Result median = runs[runs.size() / 2];
    // For the times 1, 2, 4 and 8 the upper middle is 4, and the result is (2 + 4) / 2 = 3.
    if (runs.size() % 2 == 0) median.seconds = (runs[runs.size() / 2 - 1].seconds + median.seconds) / 2;
    // One failed repetition marks the whole aggregate as failed.
    for (const Result& r : runs) {
        if (r.error) median.error = true, median.message = r.message;
    }
    median.aggregate = "median";
    return median;
}

// Accepts "name" (value "true") and "name=value". Any other character after the name is a
// mismatch, so "--benchmark_out_format=json" is not taken for "--benchmark_out", and the order of
// the tests in Initialize does not matter.
bool Flag(const char* argument, const char* name, std::string* value) {
    size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0) return false;
    if (argument[length] == 0) {
        *value = "true";
        return true;
    }
    if (argument[length] != '=') return false;
    *value = argument + length + 1;
    return true;
}

bool IsTrue(const std::string& value) { return value == "true" || value == "1" || value == "yes"; }

}  // namespace

// The returned pointer stays valid while more benchmarks are registered, since the vector holds
// pointers; Arg, Unit and the others are chained on it.
internal::Benchmark* RegisterBenchmark(const char* name, std::function<void(State&)> body) {
    Registry().push_back(new internal::Benchmark(name, std::move(body)));
    return Registry().back();
}

void Initialize(int* argc, char** argv) {
    // Unknown arguments are moved down behind argv[0]. kept never passes i, so no unread argument
    // is overwritten.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        std::string value;
        if (Flag(argv[i], "--benchmark_list_tests", &value)) flags.list = IsTrue(value);
        else if (Flag(argv[i], "--benchmark_filter", &value)) flags.filter = value;
        else if (Flag(argv[i], "--benchmark_out", &value)) flags.out = value;
        else if (Flag(argv[i], "--benchmark_out_format", &value)) {}  // JSON only
        else if (Flag(argv[i], "--benchmark_format", &value)) {}       // console only
        else if (Flag(argv[i], "--benchmark_min_time", &value)) flags.minTime = std::atof(value.c_str());
        else if (Flag(argv[i], "--benchmark_repetitions", &value))
            flags.repetitions = std::max(1, std::atoi(value.c_str()));
        else if (Flag(argv[i], "--benchmark_report_aggregates_only", &value)) flags.aggregatesOnly = IsTrue(value);
        else if (Flag(argv[i], "--benchmark_enable_random_interleaving", &value)) flags.interleave = IsTrue(value);
        else argv[kept++] = argv[i];
    }
    *argc = kept;
}

// Call after Initialize, which removes the flags it knows; whatever is left counts as an error.
bool ReportUnrecognizedArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::fprintf(stderr, "%s: error: unrecognized command-line flag: %s\n", argv[0], argv[i]);
    }
    return argc > 1;
}

// Returns the number of selected instances, also when only listing; 0 means that the filter
// matched nothing.
size_t RunSpecifiedBenchmarks() {
    std::vector<Instance> instances = Instances();
    if (flags.list) {
        for (const Instance& instance : instances) std::printf("%s\n", instance.name.c_str());
        return instances.size();
    }
    // Every (instance, repetition) pair, shuffled when interleaving.
    std::vector<std::pair<size_t, int>> order;
    // Repetitions form the outer loop, so even unshuffled the instances take turns: two instances
    // run as 0, 1, 0, 1.
    for (int r = 0; r < flags.repetitions; ++r) {
        for (size_t i = 0; i < instances.size(); ++i) order.emplace_back(i, r);
    }
    if (flags.interleave) std::shuffle(order.begin(), order.end(), std::mt19937(std::random_device{}()));
    // Indexed by instance, so the report keeps registration order however the runs were shuffled.
    std::vector<std::vector<Result>> runs(instances.size());
    for (const auto& [index, repetition] : order) {
        Result result = Run(instances[index]);
        const TimeUnit unit = instances[index].benchmark->unit_;
        std::printf("%-48s %12.4g %s %10lld %s%s\n", result.name.c_str(), result.seconds * UnitScale(unit),
                    UnitName(unit), static_cast<long long>(result.iterations), result.label.c_str(),
                    result.error ? (" ERROR: " + result.message).c_str() : "");
        std::fflush(stdout);
        runs[index].push_back(result);
    }
    if (!flags.out.empty()) {
        FILE* out = std::fopen(flags.out.c_str(), "w");
        if (out == nullptr) {
            // A run whose results go nowhere has failed: bench/run reads them.
            std::fprintf(stderr, "cannot write %s\n", flags.out.c_str());
            std::exit(2);
        }
        char date[64];
        std::time_t now = std::time(nullptr);
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", std::localtime(&now));
        std::fprintf(out, "{\n  \"context\": {\n    \"date\": \"%s\",\n    \"num_cpus\": %u,\n"
                          "    \"library\": \"small harness\"\n  },\n  \"benchmarks\": [\n",
                     date, std::thread::hardware_concurrency());
        std::vector<std::pair<Result, TimeUnit>> entries;
        for (size_t i = 0; i < instances.size(); ++i) {
            const TimeUnit unit = instances[i].benchmark->unit_;
            // A single repetition has no median, so its run is written even when only aggregates
            // are wanted. Three repetitions give four entries, or one with aggregates only.
            if (flags.repetitions == 1 || !flags.aggregatesOnly) {
                for (const Result& r : runs[i]) entries.emplace_back(r, unit);
            }
            if (flags.repetitions > 1) entries.emplace_back(Median(runs[i]), unit);
        }
        // The entries were collected first so that the last one is known and gets no comma.
        for (size_t i = 0; i < entries.size(); ++i) {
            WriteEntry(out, entries[i].first, entries[i].second, i + 1 == entries.size());
        }
        std::fprintf(out, "  ]\n}\n");
        std::fclose(out);
    }
    return instances.size();
}

// Frees what RegisterBenchmark allocated. Clearing the list leaves no dangling pointers, so a
// second call does nothing.
void Shutdown() {
    for (internal::Benchmark* b : Registry()) delete b;
    Registry().clear();
}

}  // namespace benchmark
