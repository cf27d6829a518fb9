"""Memory over time for a View script on the headless window system: the script prints a
"batch ..." line after each batch of work and waits for a line on standard input, so that
its resident set is read from /proc while it is idle."""
import os
import subprocess
import tempfile


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {key} in /proc/{pid}/status")


def resident_after_batches(binary, script, events, batches, batch_seen, timeout):
    """Runs `script` with the event script `events` for `batches` batches; for each, the
    words of its batch line (which `batch_seen(batch, words)` must accept), VmRSS and VmHWM
    in kB. An unexpected line or a failed exit raises AssertionError."""
    with tempfile.TemporaryDirectory() as folder:
        script_path = os.path.join(folder, "batches.dx")
        events_path = os.path.join(folder, "batches.events")
        with open(script_path, "w") as out:
            out.write(script)
        with open(events_path, "w") as out:
            out.write(events)
        env = dict(os.environ, DX_VIEW_EVENTS=events_path, DX_VIEW_BACKEND="headless")
        env.pop("DISPLAY", None)
        # In the sanitizer build freed blocks wait in a quarantine of up to 256 MB before
        # reuse, which would read as growth; without it the resident set shows what stays
        # alive. (Other builds ignore the variable.)
        asan = env.get("ASAN_OPTIONS")
        env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "quarantine_size_mb=0"
        process = subprocess.Popen([binary, "-q", script_path], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True, env=env)
        rows = []
        try:
            for batch in range(1, batches + 1):
                line = process.stdout.readline()
                words = line.split()
                if not batch_seen(batch, words):
                    raise AssertionError(f"batch {batch}: unexpected output {line!r}")
                rows.append((words, status_kb(process.pid, "VmRSS"),
                             status_kb(process.pid, "VmHWM")))
                process.stdin.write("\n")
                process.stdin.flush()
            process.stdin.close()
            if process.wait(timeout=timeout) != 0:
                raise AssertionError(f"exit status {process.returncode}")
        finally:
            if process.poll() is None:
                process.kill()
    return rows


def assert_flat(rows, label, limit_kb):
    """Prints each row's figures after `label(number, words)`; fails when the resident set
    after the last batch exceeds the one after the first by more than `limit_kb`."""
    for number, (words, rss, hwm) in enumerate(rows, 1):
        print(f"after {label(number, words)}: VmRSS {rss} kB, VmHWM {hwm} kB")
    growth = rows[-1][1] - rows[0][1]
    assert growth <= limit_kb, f"resident set grew by {growth} kB (limit {limit_kb} kB)"
