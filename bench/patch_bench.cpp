// Hostile patch shapes, and what morvane-cli takes to read them: the time,
// the peak memory and the length of its report.
//
//   patch_bench make DIR         writes the files below into DIR
//   patch_bench run DIR [RUNS]   runs `morvane-cli --dry-run` on each, RUNS
//                                times (3), and prints the medians
//   patch_bench compare DIR OTHER [PAIRS]
//                                runs OTHER (another morvane-cli, such as a
//                                build from before a change) and this one in
//                                turn on dehacked.wad and decorate.wad, PAIRS
//                                pairs (21), and prints the medians of their
//                                CPU times and of the pairs' ratios
//
// MORVANE_CLI names another morvane-cli to measure, such as a build from
// before a change; MORVANE_BENCH_LIMIT_MIB caps each run's address space
// (setrlimit), for a build whose memory grows without bound.
//
// The files (each with one map of a few things):
//   dehacked.wad        one 16 MiB DEHACKED lump of Thing blocks
//   decorate.wad        one 16 MiB DECORATE lump of actors
//   dehacked-1000.wad   that DEHACKED lump, which 1,000 entries name
//   includes.wad        a 16 MiB DECORATE of 1.2 million #include lines
//   includes-16.pk3     16 root entries, each that DECORATE, deflated
//   shared-1000.pk3     1,000 entries whose directory records share one local
//                       header: a 16 MiB DECORATE of actors, deflated
//   nested.wad          four 16 MiB texts, each including the next, all of
//                       them open at once, within the 64 MiB bound
//   lumps-100000.wad    100,000 DEHACKED lumps of 64 bytes each, at their
//                       own offsets
//   most.wad            the most memory patches can take: a MAPINFO that
//                       redefines all 65,536 numbers, each as a class of a
//                       200-letter name, then a 16 MiB DECORATE that
//                       includes a 16 MiB lump
//   plain.wad           the map alone

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

void Put16(Bytes& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// A map of a few monsters, as its own lumps.
struct Lump {
  std::string name;
  Bytes data;
  std::int64_t offset = -1;  // -1: its own bytes; else those at this offset
  std::int64_t size = -1;
};

Bytes Things() {
  Bytes things;
  const std::uint16_t types[] = {3001, 3004, 9, 3002, 65, 2011, 2012, 2048};
  for (std::uint16_t i = 0; i < 8; ++i) {
    Put16(things, i * 64), Put16(things, i * 64), Put16(things, 0), Put16(things, types[i]);
    Put16(things, 7);
  }
  return things;
}

Bytes Wad(std::vector<Lump> lumps) {
  lumps.push_back({"MAP01", ""});
  lumps.push_back({"THINGS", Things()});
  Bytes data;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
  for (const Lump& lump : lumps) {
    if (lump.offset >= 0) {
      places.emplace_back(static_cast<std::uint32_t>(12 + lump.offset),
                          static_cast<std::uint32_t>(lump.size));
      continue;
    }
    places.emplace_back(static_cast<std::uint32_t>(12 + data.size()),
                        static_cast<std::uint32_t>(lump.data.size()));
    data += lump.data;
  }
  Bytes wad = "PWAD";
  Put32(wad, static_cast<std::uint32_t>(lumps.size()));
  Put32(wad, static_cast<std::uint32_t>(12 + data.size()));
  wad += data;
  for (std::size_t i = 0; i < lumps.size(); ++i) {
    Put32(wad, places[i].first);
    Put32(wad, places[i].second);
    std::string name = lumps[i].name;
    name.resize(8, '\0');
    wad += name;
  }
  return wad;
}

Bytes Deflated(const Bytes& data) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::exit(1);
  Bytes out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::exit(1);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A ZIP archive whose directory records name `records` (a name, and which of
// `stored` they point at): each stored entry once in the file, deflated.
struct Stored {
  std::string name;
  Bytes data;
};
Bytes Zip(const std::vector<Stored>& stored,
          const std::vector<std::pair<std::string, std::size_t>>& records) {
  Bytes zip;
  struct Header {
    std::uint32_t offset, crc, packed, size;
  };
  std::vector<Header> headers;
  for (const Stored& entry : stored) {
    const Bytes packed = Deflated(entry.data);
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                         static_cast<uInt>(entry.data.size())));
    headers.push_back({static_cast<std::uint32_t>(zip.size()), crc,
                       static_cast<std::uint32_t>(packed.size()),
                       static_cast<std::uint32_t>(entry.data.size())});
    Put32(zip, 0x04034b50), Put16(zip, 20), Put16(zip, 0), Put16(zip, 8);
    Put16(zip, 0), Put16(zip, 0x21);  // 1980-01-01
    Put32(zip, crc), Put32(zip, headers.back().packed), Put32(zip, headers.back().size);
    Put16(zip, static_cast<std::uint32_t>(entry.name.size())), Put16(zip, 0);
    zip += entry.name + packed;
  }
  const auto directory = static_cast<std::uint32_t>(zip.size());
  for (const auto& [name, index] : records) {
    const Header& h = headers[index];
    Put32(zip, 0x02014b50), Put16(zip, 0x031E), Put16(zip, 20), Put16(zip, 0), Put16(zip, 8);
    Put16(zip, 0), Put16(zip, 0x21);
    Put32(zip, h.crc), Put32(zip, h.packed), Put32(zip, h.size);
    Put16(zip, static_cast<std::uint32_t>(name.size())), Put16(zip, 0), Put16(zip, 0);
    Put16(zip, 0), Put16(zip, 0), Put32(zip, 0100644u << 16), Put32(zip, h.offset);
    zip += name;
  }
  const auto directory_size = static_cast<std::uint32_t>(zip.size() - directory);
  Put32(zip, 0x06054b50), Put16(zip, 0), Put16(zip, 0);
  Put16(zip, static_cast<std::uint32_t>(records.size()));
  Put16(zip, static_cast<std::uint32_t>(records.size()));
  Put32(zip, directory_size), Put32(zip, directory), Put16(zip, 0);
  return zip;
}

// `line` over and over, to `size` bytes at most.
Bytes Repeated(const std::string& line, std::size_t size) {
  Bytes text;
  text.reserve(size);
  while (text.size() + line.size() <= size) text += line;
  return text;
}

constexpr std::size_t kSixteen = std::size_t{16} << 20;

int Make(const std::string& dir) {
  const Bytes actors = Repeated("actor A : Actor { Health 10 }\n", kSixteen);
  {
    std::vector<Lump> lumps = {
        {"DEHACKED", Repeated("Thing 12\nSpeed = 8\nMass = 100\n\n", kSixteen)}};
    WriteFile(dir + "/dehacked.wad", Wad(lumps));
    for (int i = 1; i < 1000; ++i)
      lumps.push_back({"DEHACKED", "", 0, static_cast<std::int64_t>(lumps[0].data.size())});
    WriteFile(dir + "/dehacked-1000.wad", Wad(lumps));
  }
  const Bytes includes = Repeated("#include \"X\"\n", kSixteen);
  WriteFile(dir + "/includes.wad", Wad({{"DECORATE", includes}}));
  {
    std::vector<Stored> stored = {{"maps/MAP01.wad", Wad({})}};
    std::vector<std::pair<std::string, std::size_t>> records = {{"maps/MAP01.wad", 0}};
    for (int i = 0; i < 16; ++i) {
      const std::string name = "decorate." + std::to_string(i);
      stored.push_back({name, includes});
      records.emplace_back(name, stored.size() - 1);
    }
    WriteFile(dir + "/includes-16.pk3", Zip(stored, records));
  }
  WriteFile(dir + "/decorate.wad", Wad({{"DECORATE", actors}}));
  {
    std::vector<std::pair<std::string, std::size_t>> records = {{"maps/MAP01.wad", 0}};
    for (int i = 0; i < 1000; ++i) records.emplace_back("decorate.txt", 1);
    WriteFile(dir + "/shared-1000.pk3",
              Zip({{"maps/MAP01.wad", Wad({})}, {"decorate.txt", actors}}, records));
  }
  {
    const std::string names[] = {"A", "B", "C"};
    std::vector<Lump> lumps;
    lumps.push_back({"DECORATE", "#include \"A\"\n" + Repeated("// a comment\n", kSixteen - 13)});
    for (int i = 0; i < 3; ++i) {
      const std::string next = i < 2 ? "#include \"" + names[i + 1] + "\"\n" : "";
      lumps.push_back({names[i], next + Repeated("// a comment\n", kSixteen - 64 - next.size())});
    }
    WriteFile(dir + "/nested.wad", Wad(lumps));
  }
  {
    std::vector<Lump> lumps;
    for (int i = 0; i < 100000; ++i) {
      std::string text = "Thing " + std::to_string(1 + i % 137) + "\nSpeed = 1\n";
      text.resize(64, '#');
      lumps.push_back({"DEHACKED", text});
    }
    WriteFile(dir + "/lumps-100000.wad", Wad(lumps));
  }
  {
    std::string mapinfo = "DoomEdNums {\n";
    for (int n = 0; n < 65536; ++n)
      mapinfo += std::to_string(n) + " = " + std::string(200, 'a') + "\n";
    mapinfo += "}\n";
    const std::string include = "#include \"BIG\"\n";
    WriteFile(dir + "/most.wad",
              Wad({{"MAPINFO", mapinfo},
                   {"DECORATE", include + Repeated(" ", kSixteen - include.size())},
                   {"BIG", Repeated("// a comment\n", kSixteen)}}));
  }
  WriteFile(dir + "/plain.wad", Wad({}));
  return 0;
}

struct Measure {
  double wall_ms = 0, cpu_ms = 0;
  long max_rss_kib = 0;
  long lines = 0;
  int status = 0;
};

Measure RunOnce(const std::string& cli, const std::string& file, long limit_mib) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::exit(1);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (limit_mib > 0) {
      const rlimit limit{static_cast<rlim_t>(limit_mib) << 20, static_cast<rlim_t>(limit_mib)
                                                                   << 20};
      setrlimit(RLIMIT_AS, &limit);
    }
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    execl(cli.c_str(), cli.c_str(), "--dry-run", "--seed", "1", file.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  Measure m;
  char buffer[65536];
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    m.lines += std::count(buffer, buffer + got, '\n');
  }
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  m.wall_ms = std::chrono::duration<double, std::milli>(end - start).count();
  m.cpu_ms = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  m.max_rss_kib = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return m;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Run(const std::string& dir, int runs) {
  const char* other = std::getenv("MORVANE_CLI");
  const std::string cli = other && *other ? other : MORVANE_BENCH_CLI;
  const char* limit = std::getenv("MORVANE_BENCH_LIMIT_MIB");
  const long limit_mib = limit ? std::atol(limit) : 0;
  std::printf("%-18s %10s %10s %12s %12s %6s\n", "file", "wall ms", "CPU ms", "peak RSS MiB",
              "report lines", "exit");
  for (const char* name :
       {"plain.wad", "dehacked.wad", "decorate.wad", "dehacked-1000.wad", "includes.wad",
        "includes-16.pk3", "shared-1000.pk3", "nested.wad", "lumps-100000.wad", "most.wad"}) {
    std::vector<double> wall, cpu, rss;
    Measure last;
    for (int i = 0; i < runs; ++i) {
      last = RunOnce(cli, dir + "/" + name, limit_mib);
      wall.push_back(last.wall_ms);
      cpu.push_back(last.cpu_ms);
      rss.push_back(static_cast<double>(last.max_rss_kib) / 1024.0);
    }
    std::printf("%-18s %10.1f %10.1f %12.1f %12ld %6d\n", name, Median(wall), Median(cpu),
                Median(rss), last.lines, last.status);
  }
  return 0;
}

// The cost of the asks to stop and the rest of the reading's bookkeeping:
// the same patch read by two builds in turn.
int Compare(const std::string& dir, const std::string& other, int pairs) {
  const std::string cli = MORVANE_BENCH_CLI;
  std::printf("%-14s %14s %14s %12s\n", "file", "other CPU ms", "this CPU ms", "this/other");
  for (const char* name : {"dehacked.wad", "decorate.wad"}) {
    const std::string file = dir + "/" + name;
    RunOnce(other, file, 0), RunOnce(cli, file, 0);  // warm-up, not counted
    std::vector<double> before, after, ratios;
    for (int i = 0; i < pairs; ++i) {
      before.push_back(RunOnce(other, file, 0).cpu_ms);
      after.push_back(RunOnce(cli, file, 0).cpu_ms);
      ratios.push_back(after.back() / before.back());
    }
    std::printf("%-14s %14.1f %14.1f %12.3f\n", name, Median(before), Median(after),
                Median(ratios));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "make") == 0) return Make(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "run") == 0) {
    return Run(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);
  }
  if (argc >= 4 && std::strcmp(argv[1], "compare") == 0) {
    return Compare(argv[2], argv[3], argc > 4 ? std::max(1, std::atoi(argv[4])) : 21);
  }
  std::fprintf(stderr,
               "usage: patch_bench make DIR | patch_bench run DIR [RUNS] | patch_bench compare DIR "
               "OTHER [PAIRS]\n");
  return 2;
}
