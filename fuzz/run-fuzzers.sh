#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each for a while.
#   bash fuzz/run-fuzzers.sh [seconds per target, default 120] [target...]
# Each fuzzer grows its own working corpus under build-fuzz/corpus/<target>,
# starting from the checked-in seeds, which it never writes to. A crash, hang
# or memory blow-up stops that fuzzer and leaves the input in
# build-fuzz/artifacts/<target>/; the script then exits non-zero.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${SR_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_EACH="${1:-120}"
shift || true
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  TARGETS=(sign_in_reply next_patch_reply save_data_list_reply save_download_reply
           save_upload_reply registry_store game_status_pool msgpack_document
           test_word_dict conversation_frame check_message patch_statement config_ini
           reply_head range_reply version_offer)
fi

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSR_FUZZ=ON >/dev/null
cmake --build "$BUILD" --target "${TARGETS[@]/#/fuzz_}"

failed=0
for target in "${TARGETS[@]}"; do
  mkdir -p "$BUILD/corpus/$target" "$BUILD/artifacts/$target"
  echo "== $target: ${SECONDS_EACH}s"
  if ! "$BUILD/fuzz/fuzz_$target" "$BUILD/corpus/$target" "$ROOT/fuzz/corpus/$target" \
      -max_total_time="$SECONDS_EACH" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$BUILD/artifacts/$target/" -print_final_stats=1 \
      2>"$BUILD/artifacts/$target/log.txt"; then
    echo "   FAILED, see $BUILD/artifacts/$target/"
    failed=1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|^#[0-9]+[[:space:]]+DONE' \
    "$BUILD/artifacts/$target/log.txt" || true
done
exit "$failed"
