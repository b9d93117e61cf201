// Bit-message throughput: values of one width written and read back (the argument is the
// width in bits), a snapshot-like mix of widths, strings and data, the delta of a snapshot
// against its base, and the message queue's ring.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "corelib/msg/BitMsg.h"
#include "corelib/msg/MsgQueue.h"
#include "corelib/simd/SIMD.h"

namespace {

constexpr int MESSAGE_BYTES = 16384;

// Values that fit their width, so no range warning is raised while measuring.
std::vector<int> ValuesOfWidth(int numBits, int count) {
    std::mt19937 random(1);
    std::vector<int> values(static_cast<size_t>(count));
    for (int& v : values) {
        v = static_cast<int>(numBits == 32 ? random() : random() & ((1u << numBits) - 1u));
    }
    return values;
}

void BitMsgWriteBits(benchmark::State& state) {
    const int numBits = static_cast<int>(state.range(0));
    const int count = MESSAGE_BYTES * 8 / numBits;
    const std::vector<int> values = ValuesOfWidth(numBits, count);
    std::vector<byte> buffer(MESSAGE_BYTES);
    nuBitMsg msg;
    msg.SetBuffer(buffer.data(), MESSAGE_BYTES);
    for (auto _ : state) {
        msg.RestartWriting();
        for (int v : values) {
            msg.WriteBits(v, numBits);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{count} * numBits / 8);
    state.SetItemsProcessed(state.iterations() * count);
}

void BitMsgReadBits(benchmark::State& state) {
    const int numBits = static_cast<int>(state.range(0));
    const int count = MESSAGE_BYTES * 8 / numBits;
    const std::vector<int> values = ValuesOfWidth(numBits, count);
    std::vector<byte> buffer(MESSAGE_BYTES);
    nuBitMsg msg;
    msg.SetBuffer(buffer.data(), MESSAGE_BYTES);
    for (int v : values) {
        msg.WriteBits(v, numBits);
    }
    for (auto _ : state) {
        msg.RestartReading();
        int sum = 0;
        for (int i = 0; i < count; i++) {
            sum += msg.ReadBits(numBits);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{count} * numBits / 8);
    state.SetItemsProcessed(state.iterations() * count);
}

// One entity's worth of fields, as a snapshot writes them.
void WriteEntity(nuBitMsg& msg, int i) {
    msg.WriteBits(i & 0x3FF, 10);
    msg.WriteBits(1, 1);
    msg.WriteFloat(static_cast<float>(i) * 0.25f);
    msg.WriteFloat(static_cast<float>(i) * 0.5f);
    msg.WriteFloat(1.0f, 5, 10);
    msg.WriteDeltaByteCounter(i & 0x7F, (i + 1) & 0x7F);
    msg.WriteInt16(-i & 0x3FFF);
    msg.WriteString("idle");
    msg.WriteBits(i & 0xFF, 8);
}

void ReadEntity(const nuBitMsg& msg, int i, int& sum) {
    char text[32];
    sum += msg.ReadBits(10);
    sum += msg.ReadBits(1);
    sum += static_cast<int>(msg.ReadFloat());
    sum += static_cast<int>(msg.ReadFloat());
    sum += static_cast<int>(msg.ReadFloat(5, 10));
    sum += msg.ReadDeltaByteCounter(i & 0x7F);
    sum += msg.ReadInt16();
    sum += msg.ReadString(text, sizeof(text));
    sum += msg.ReadBits(8);
}

constexpr int ENTITIES = 128;

void BitMsgSnapshotMix(benchmark::State& state) {
    std::vector<byte> buffer(MESSAGE_BYTES);
    nuBitMsg msg;
    msg.SetBuffer(buffer.data(), MESSAGE_BYTES);
    int64_t bytes = 0;
    for (auto _ : state) {
        msg.RestartWriting();
        msg.RestartReading();
        for (int i = 0; i < ENTITIES; i++) {
            WriteEntity(msg, i);
        }
        int sum = 0;
        for (int i = 0; i < ENTITIES; i++) {
            ReadEntity(msg, i, sum);
        }
        benchmark::DoNotOptimize(sum);
        bytes += msg.GetSize();
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * ENTITIES);
}

// A snapshot of 128 entities of 8 fields each against a base in which one field in
// eight differs: the delta is written, then read back into a new base.
void BitMsgDeltaSnapshot(benchmark::State& state) {
    constexpr int FIELDS = ENTITIES * 8;
    std::vector<byte> baseBuffer(MESSAGE_BYTES), newBaseBuffer(MESSAGE_BYTES), deltaBuffer(MESSAGE_BYTES),
        readBaseBuffer(MESSAGE_BYTES);
    nuBitMsg base, newBase, delta, readBase;
    base.SetBuffer(baseBuffer.data(), MESSAGE_BYTES);
    newBase.SetBuffer(newBaseBuffer.data(), MESSAGE_BYTES);
    delta.SetBuffer(deltaBuffer.data(), MESSAGE_BYTES);
    readBase.SetBuffer(readBaseBuffer.data(), MESSAGE_BYTES);
    for (int i = 0; i < FIELDS; i++) {
        base.WriteBits(i & 0xFFFF, 16);
    }
    nuBitMsgDelta writer, reader;
    for (auto _ : state) {
        base.RestartReading();
        newBase.RestartWriting();
        delta.RestartWriting();
        writer.Init(&base, &newBase, &delta);
        for (int i = 0; i < FIELDS; i++) {
            writer.WriteBits((i % 8 == 0 ? i + 1 : i) & 0xFFFF, 16);
        }
        base.RestartReading();
        delta.RestartReading();
        readBase.RestartWriting();
        reader.Init(&base, &readBase, static_cast<const nuBitMsg*>(&delta));
        int sum = 0;
        for (int i = 0; i < FIELDS; i++) {
            sum += reader.ReadBits(16);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * FIELDS);
}

// Records of the argument's size added to the ring and taken back out.
void MsgQueueAddGet(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    std::vector<byte> record(static_cast<size_t>(size), 0x5A);
    std::vector<byte> out(static_cast<size_t>(size));
    nuMsgQueue queue;
    queue.Init(0);
    for (auto _ : state) {
        while (queue.Add(record.data(), size, true)) {
        }
        int got = 0;
        while (queue.Get(out.data(), size, got, true)) {
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * ((nuMsgQueue::MAX_MSG_QUEUE_SIZE - 1) / (size + 6)));
}

// The queue written into a bit message and rebuilt from it.
void MsgQueueEncode(benchmark::State& state) {
    if (currentSIMD == nullptr) {
        nuSIMD::Init();
    }
    std::vector<byte> record(100, 0x5A);
    nuMsgQueue queue;
    while (queue.Add(record.data(), 100, false)) {
    }
    std::vector<byte> buffer(MESSAGE_BYTES + 16);
    nuBitMsg msg;
    msg.SetBuffer(buffer.data(), static_cast<int>(buffer.size()));
    nuMsgQueue copy;
    for (auto _ : state) {
        msg.RestartWriting();
        msg.RestartReading();
        queue.WriteTo(msg);
        copy.ReadFrom(msg);
        benchmark::DoNotOptimize(copy.GetTotalSize());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{queue.GetTotalSize()});
}

} // namespace

BENCHMARK(BitMsgWriteBits)->Arg(1)->Arg(5)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BitMsgReadBits)->Arg(1)->Arg(5)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BitMsgSnapshotMix);
BENCHMARK(BitMsgDeltaSnapshot);
BENCHMARK(MsgQueueAddGet)->Arg(16)->Arg(1000);
BENCHMARK(MsgQueueEncode);
