"""A Modbus RTU server for the wire tests: answers every slave address.

Usage: pymodbus_server.py DEVICE BAUD OFFSET
Holding register r holds (r + OFFSET) mod 65536; writes are kept.
Prints "ready" once the port is open. DEVICE tcp:PORT serves Modbus TCP on
that port of 127.0.0.1 instead (BAUD is then ignored), every unit identifier
alike.
"""
import asyncio
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.server import StartAsyncSerialServer, StartAsyncTcpServer


async def main():
    device, baud, offset = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    block = ModbusSequentialDataBlock(0, [(r + offset) & 0xFFFF for r in range(65536)])
    slave = ModbusSlaveContext(hr=block, zero_mode=True)
    context = ModbusServerContext(slaves=slave, single=True)
    loop = asyncio.get_running_loop()
    loop.call_later(0.3, lambda: print("ready", flush=True))
    if device.startswith("tcp:"):
        await StartAsyncTcpServer(context=context, address=("127.0.0.1", int(device[4:])))
        return
    await StartAsyncSerialServer(context=context, framer=ModbusRtuFramer, port=device, baudrate=baud,
                                 bytesize=8, parity="N", stopbits=1, timeout=0.005)


asyncio.run(main())
