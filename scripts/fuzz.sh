#!/usr/bin/env bash
# Runs every fuzz target of build-sanitize (built by scripts/sanitize.sh) for a bounded time, each
# from seeds taken from tests/fixtures and tests/fuzz/seeds. Any crash, leak, timeout or sanitizer
# report fails the run and prints the input that caused it.
#   TAMB_FUZZ_SECONDS   time per target (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer-env.sh

build=build-sanitize/tests/fuzz
seconds=${TAMB_FUZZ_SECONDS:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixtures=tests/fixtures

# seed TARGET FILE...: the files as seeds of the target.
seed() {
    local target=$1
    shift
    mkdir -p "$work/$target"
    for file in "$@"; do
        cp "$file" "$work/$target/$(basename "$(dirname "$file")")-$(basename "$file")"
    done
}
# seed_lines TARGET FILE: each line of the file as a seed of its own.
seed_lines() {
    mkdir -p "$work/$1"
    split -l 1 -a 3 "$2" "$work/$1/$(basename "$2")-"
}

seed_lines vek_line "$fixtures/vek/watch-session.jsonl"
seed vek_client_list "$fixtures/vek/client-list.json"
seed vek_version "$fixtures/vek/version.txt"
seed claude_session "$fixtures"/claude-sessions/*.json
seed timeouts_file "$fixtures"/config/*.json
seed power_settings "$fixtures"/pmset/* "$fixtures"/systemctl/*
seed iso8601 # its seeds are the times in the companion's lines: see tests/fuzz/seeds
seed utf8_text "$fixtures"/vek/* "$fixtures"/pmset/*
seed_lines strict_json "$fixtures/vek/watch-session.jsonl"
seed strict_json "$fixtures/vek/client-list.json" "$fixtures"/claude-sessions/*.json "$fixtures"/config/*.json
seed name_order

targets=(vek_line vek_client_list vek_version claude_session timeouts_file power_settings iso8601 utf8_text
         strict_json name_order)
failed=0
for target in "${targets[@]}"; do
    extra=()
    [ -d "tests/fuzz/seeds/$target" ] && extra=("tests/fuzz/seeds/$target")
    mkdir -p "$work/artifacts"
    log="$work/$target.log"
    # -timeout: seconds for one input; -rss_limit_mb: any input that needs this much is a finding.
    if "$build/tamb_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-" \
        "$work/$target" "${extra[@]}" >"$log" 2>&1; then
        executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: passed, $executions executions in ${seconds} s"
    else
        failed=$((failed + 1))
        echo "fuzz $target: FAILED"
        tail -n 60 "$log"
        for artifact in "$work/artifacts/$target-"*; do
            [ -e "$artifact" ] || continue
            echo "input $(basename "$artifact") (base64):"
            base64 "$artifact"
        done
    fi
done
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
