#!/usr/bin/env python3
"""A speech server as a loaded machine has it: every connection is passed through to the real
speech-dispatcher, but its answer to a voice list ("LIST SYNTHESIS_VOICES", thousands of lines)
comes only after a delay, as the tester's server took 110 s for it. Every command the clients send
is written to the record, one line each: "<connection> <seconds since start> <command>".

usage: ssip-proxy.py <socket to listen on> <socket of the real server> <record> <delay seconds>
Writes "0 <seconds> listening" to the record once it listens; ends on SIGTERM.
"""
import asyncio
import os
import signal
import sys
import time

LISTEN, SERVER, RECORD, DELAY = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
BEGAN = time.monotonic()
record = open(RECORD, "a", buffering=1)
connections = 0


async def pipe(reader, writer):
    try:
        while data := await reader.read(65536):
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def client_to_server(number, reader, writer):
    try:
        while line := await reader.readline():
            command = line.decode("utf-8", "replace").rstrip("\r\n")
            record.write(f"{number} {time.monotonic() - BEGAN:.1f} {command}\n")
            # The client waits for the answer before it asks anything else: holding the question
            # back holds the answer back.
            if command.upper().startswith("LIST SYNTHESIS_VOICES"):
                await asyncio.sleep(DELAY)
            writer.write(line)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def serve(client_reader, client_writer):
    global connections
    connections += 1
    number = connections
    try:
        server_reader, server_writer = await asyncio.open_unix_connection(SERVER)
    except OSError:
        client_writer.close()
        return
    await asyncio.gather(client_to_server(number, client_reader, server_writer),
                         pipe(server_reader, client_writer))


async def main():
    if os.path.exists(LISTEN):
        os.unlink(LISTEN)
    server = await asyncio.start_unix_server(serve, path=LISTEN)
    record.write(f"0 {time.monotonic() - BEGAN:.1f} listening\n")
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    async with server:
        await stop.wait()
    os.unlink(LISTEN)


asyncio.run(main())
