<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>NetPortSetting</name>
    <message>
        <source>波特率</source>
        <translation>baud rate</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>data bits</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>parity</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>stop bits</translation>
    </message>
    <message>
        <source>流控</source>
        <translation>flow control</translation>
    </message>
</context>
<context>
    <name>PortState</name>
    <message>
        <source>没有权限：把你的用户加入 dialout 组（sudo usermod -aG dialout $USER），然后重新登录</source>
        <translation>Permission denied: add your user to the dialout group (sudo usermod -aG dialout $USER), then log in again</translation>
    </message>
    <message>
        <source>设备忙：另一个程序占用着这个串口</source>
        <translation>Device or resource busy: another program holds the port</translation>
    </message>
    <message>
        <source>没有这个设备：串口列表列出的是现在存在的串口</source>
        <translation>No such device: the port list shows the ports present now</translation>
    </message>
    <message>
        <source>不是网络端口名：应为 rfc2217://主机:端口 或 tcp://主机:端口，IPv6 地址写在方括号内</source>
        <translation>Not a network port name: rfc2217://HOST:PORT or tcp://HOST:PORT, an IPv6 address in brackets</translation>
    </message>
    <message>
        <source>没有可用于连接的描述符：%1</source>
        <translation>No descriptor for the connection: %1</translation>
    </message>
    <message>
        <source>%1 没有应答：3 秒后超时</source>
        <translation>No answer from %1: timed out after 3 s</translation>
    </message>
    <message>
        <source>连接已取消</source>
        <translation>The connect was cancelled</translation>
    </message>
    <message>
        <source>找不到主机名：%1</source>
        <translation>Name not found: %1</translation>
    </message>
    <message>
        <source>查找主机名 %1 失败：%2</source>
        <translation>Name lookup of %1 failed: %2</translation>
    </message>
    <message>
        <source>无法建立套接字：%1</source>
        <translation>No socket: %1</translation>
    </message>
    <message>
        <source>%1 拒绝连接</source>
        <translation>Connection refused by %1</translation>
    </message>
    <message>
        <source>无法连接到 %1：%2</source>
        <translation>No connection to %1: %2</translation>
    </message>
    <message>
        <source>%1 的服务器立即关闭了连接：它可能一次只服务一个客户端</source>
        <translation>The server at %1 closed the connection at once: it may serve one client at a time</translation>
    </message>
    <message>
        <source>这是一个正在运行的会话（shell 或登录）的终端，不是串口。</source>
        <translation>This is the terminal of a running session (a shell or a login), not a serial port.</translation>
    </message>
</context>
<context>
    <name>ReplyFile</name>
    <message>
        <source>“动作”应为 发送、备注、开始记录、停止记录 或 停止发送列表</source>
        <translation>“动作” (action) must be 发送, 备注, 开始记录, 停止记录 or 停止发送列表</translation>
    </message>
    <message>
        <source>“次数”应为 0 到 %1 的整数</source>
        <translation>“次数” (times) must be a whole number from 0 to %1</translation>
    </message>
</context>
<context>
    <name>ReplyRule</name>
    <message>
        <source>匹配的文本为空</source>
        <translation>the text to match is empty</translation>
    </message>
    <message>
        <source>正则表达式为空</source>
        <translation>the regular expression is empty</translation>
    </message>
    <message>
        <source>正则表达式有误：</source>
        <translation>the regular expression is wrong: </translation>
    </message>
    <message>
        <source>不是十六进制字节或 ??：</source>
        <translation>not a hex byte or ??: </translation>
    </message>
    <message>
        <source>匹配为空</source>
        <translation>nothing to match</translation>
    </message>
    <message>
        <source>应答的数据为空</source>
        <translation>the reply has no data</translation>
    </message>
</context>
<context>
    <name>SendItem</name>
    <message>
        <source>无效的转义 </source>
        <translation>invalid escape </translation>
    </message>
    <message>
        <source>第%1条</source>
        <translation>item %1</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
</context>
<context>
    <name>SendListFile</name>
    <message>
        <source>第%1行：</source>
        <translation>line %1: </translation>
    </message>
    <message>
        <source>引号后应为逗号或行尾</source>
        <translation>a closing quote must be followed by a comma or the end of the line</translation>
    </message>
    <message>
        <source>引号没有闭合</source>
        <translation>a quote is not closed</translation>
    </message>
    <message>
        <source>未知的列“%1”</source>
        <translation>unknown column “%1”</translation>
    </message>
    <message>
        <source>重复的列“%1”</source>
        <translation>column “%1” appears twice</translation>
    </message>
    <message>
        <source>“%1”应为 0 或 1</source>
        <translation>“%1” must be 0 or 1</translation>
    </message>
    <message>
        <source>“校验”应为 无、校验和 或 CRC16</source>
        <translation>“校验” (checksum) must be 无, 校验和 or CRC16</translation>
    </message>
    <message>
        <source>“延时(ms)”应为 0 到 %1 的整数</source>
        <translation>“延时(ms)” (delay) must be a whole number from 0 to %1</translation>
    </message>
    <message>
        <source>应有 %1 个字段，实有 %2 个</source>
        <translation>%1 fields expected, %2 found</translation>
    </message>
    <message>
        <source>多于 %1 条</source>
        <translation>more than %1 items</translation>
    </message>
</context>
<context>
    <name>TComHandler</name>
    <message>
        <source>打开串口出错</source>
        <translation> could not be opened</translation>
    </message>
    <message>
        <source>没有可用的串口对象</source>
        <translation>No serial port object in </translation>
    </message>
</context>
<context>
    <name>TRepliesModel</name>
    <message>
        <source>选用</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>匹配</source>
        <translation>Match</translation>
    </message>
    <message>
        <source>动作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Checksum</translation>
    </message>
    <message>
        <source>延时(ms)</source>
        <translation>Delay (ms)</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>Times</translation>
    </message>
    <message>
        <source>计数</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>开始记录</source>
        <translation>Start log</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop log</translation>
    </message>
    <message>
        <source>停止发送列表</source>
        <translation>Stop send list</translation>
    </message>
</context>
<context>
    <name>TScriptEngine</name>
    <message>
        <source>没有串口：open 需要串口名，例如 open(&quot;/dev/ttyUSB0&quot;, 115200)</source>
        <translation>No port: open needs a port name, such as open(&quot;/dev/ttyUSB0&quot;, 115200)</translation>
    </message>
    <message>
        <source> 打开串口失败 </source>
        <translation> failed to open the port: </translation>
    </message>
    <message>
        <source>脚本运行了 1 秒仍未让出（死循环？），已停止。要等待请用 sleep、expect 或 recv。</source>
        <translation>The script ran for 1 s without yielding (an endless loop?) and was stopped. To wait, use sleep, expect or recv.</translation>
    </message>
    <message>
        <source>脚本已停止</source>
        <translation>The script was stopped</translation>
    </message>
    <message>
        <source>脚本内存不足</source>
        <translation>Not enough memory for the script</translation>
    </message>
    <message>
        <source>（错误对象是 %1 值）</source>
        <translation>(the error object is a %1 value)</translation>
    </message>
    <message>
        <source>脚本的内存超过上限 %1 MiB，已停止。</source>
        <translation>The script passed its memory limit of %1 MiB and was stopped.</translation>
    </message>
    <message>
        <source>%1 只能在脚本本身中等待，不能在协程、元方法或回调中</source>
        <translation>%1 can wait only in the script itself, not in a coroutine, a metamethod or a callback</translation>
    </message>
    <message>
        <source>脚本中的表不能有 __gc 元方法</source>
        <translation>A table of a script cannot have a __gc metamethod</translation>
    </message>
</context>
<context>
    <name>TSendListModel</name>
    <message>
        <source>选用</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Checksum</translation>
    </message>
    <message>
        <source>延时(ms)</source>
        <translation>Delay (ms)</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>校验和</source>
        <translation>Sum</translation>
    </message>
</context>
<context>
    <name>TTrafficModel</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>间隔(ms)</source>
        <translation>Gap (ms)</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Dir</translation>
    </message>
    <message>
        <source>长度</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>字符</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>记录文件已被移走，新文件从此行开始</source>
        <translation>the log file was moved away; a new file starts at this line</translation>
    </message>
    <message>
        <source>CRC错误，应为</source>
        <translation>CRC wrong, should be</translation>
    </message>
    <message>
        <source>CRC正确</source>
        <translation>CRC OK</translation>
    </message>
    <message>
        <source>打开串口失败</source>
        <translation>open failed:</translation>
    </message>
    <message>
        <source>打开串口出错</source>
        <translation> could not be opened</translation>
    </message>
    <message>
        <source>串口已打开</source>
        <translation>port opened</translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation>Port closed</translation>
    </message>
    <message>
        <source>串口已断开</source>
        <translation>Port lost</translation>
    </message>
    <message>
        <source>串口已恢复</source>
        <translation>port back</translation>
    </message>
    <message>
        <source>发送失败：</source>
        <translation>send failed: </translation>
    </message>
    <message>
        <source>续上行</source>
        <translation>continued</translation>
    </message>
    <message>
        <source>帧过短</source>
        <translation>frame too short</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>Data bits</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>address</translation>
    </message>
    <message>
        <source>功能</source>
        <translation>function</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>exception</translation>
    </message>
    <message>
        <source>收</source>
        <translation>RX</translation>
    </message>
    <message>
        <source>发</source>
        <translation>TX</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>校验结果：</source>
        <translation>Check: </translation>
    </message>
    <message>
        <source>接收字节数：</source>
        <translation>RX bytes: </translation>
    </message>
    <message>
        <source>剪切</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>复制 </source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>CS校验</source>
        <translation>Checksum</translation>
    </message>
    <message>
        <source>计数清零</source>
        <translation>Clear counters</translation>
    </message>
    <message>
        <source>清空接收区</source>
        <translation>Clear RX</translation>
    </message>
    <message>
        <source>清空文件</source>
        <translation>Clear file</translation>
    </message>
    <message>
        <source>BMP描点</source>
        <translation>Plot BMP</translation>
    </message>
    <message>
        <source>把收到的像素数据打印在屏幕上</source>
        <translation>Draw the received pixel data on the screen</translation>
    </message>
    <message>
        <source>报文</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>多条发送</source>
        <translation>Send list</translation>
    </message>
    <message>
        <source>波形</source>
        <translation>Plot</translation>
    </message>
    <message>
        <source>把收到的数值画成曲线</source>
        <translation>Plot the received values as curves</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>串口配置</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>串口名称</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>Data bits</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>收发</source>
        <translation>Send/Receive</translation>
    </message>
    <message>
        <source>接收选项</source>
        <translation>Receive as</translation>
    </message>
    <message>
        <source>ASC码</source>
        <translation>ASCII</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>带空格显示</source>
        <translation>With spaces</translation>
    </message>
    <message>
        <source>发送选项</source>
        <translation>Send as</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>发送新行</source>
        <translation>Line end</translation>
    </message>
    <message>
        <source>定时发送</source>
        <translation>Timed send</translation>
    </message>
    <message>
        <source>自动发送</source>
        <translation>Auto send</translation>
    </message>
    <message>
        <source>间隔(毫秒)</source>
        <translation>Interval (ms)</translation>
    </message>
    <message>
        <source>数据接收区</source>
        <translation>Receive</translation>
    </message>
    <message>
        <source>数据发送区</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>图高</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>图宽</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>发送文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>系统控制台</source>
        <translation>system console</translation>
    </message>
    <message>
        <source>发送失败：</source>
        <translation>send failed: </translation>
    </message>
    <message>
        <source>串口已断开</source>
        <translation> port lost</translation>
    </message>
    <message>
        <source>发送字节数：</source>
        <translation>TX bytes: </translation>
    </message>
    <message>
        <source>已发送：</source>
        <translation>Sent: </translation>
    </message>
    <message>
        <source>记录到文件失败：</source>
        <translation>Logging failed: </translation>
    </message>
    <message>
        <source>打开串口失败 </source>
        <translation>Open failed: </translation>
    </message>
    <message>
        <source>串口已打开</source>
        <translation> port opened</translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation>Port closed</translation>
    </message>
    <message>
        <source>文本类型|*.txt|全部支持类型|*.txt;*.c;*.pas;*.cpp;*.ini;*.log;*.html;*.htm;*.xml</source>
        <translation>Text files|*.txt|All supported files|*.txt;*.c;*.pas;*.cpp;*.ini;*.log;*.html;*.htm;*.xml</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>控制线</source>
        <translation>Control lines</translation>
    </message>
    <message>
        <source>流控</source>
        <translation>Flow control</translation>
    </message>
    <message>
        <source>此串口不支持 RS-485 模式：</source>
        <translation>This port does not support RS-485 mode: </translation>
    </message>
    <message>
        <source>脚本</source>
        <translation>Script</translation>
    </message>
    <message>
        <source>用 Lua 脚本收发、等待应答、判断</source>
        <translation>Send, wait for answers and decide with a Lua script</translation>
    </message>
    <message>
        <source>自动应答</source>
        <translation>Reply rules</translation>
    </message>
    <message>
        <source>按规则应答收到的报文</source>
        <translation>Answer received frames by rules</translation>
    </message>
    <message>
        <source>串口已释放</source>
        <translation>Port released</translation>
    </message>
    <message>
        <source>没有发送</source>
        <translation>Nothing was sent</translation>
    </message>
    <message>
        <source>其他程序现在可以使用这个串口；点击“打开”或运行 velmora --reopen 收回。</source>
        <translation>Another program may use this port now; click 打开 (Open) or run velmora --reopen to take it back.</translation>
    </message>
    <message>
        <source>校验结果</source>
        <translation>Check result</translation>
    </message>
    <message>
        <source>捕获文件无法打开，已丢弃最早的 %1 字节</source>
        <translation>capture file cannot be opened; the oldest %1 bytes were dropped</translation>
    </message>
    <message>
        <source>文件传输</source>
        <translation>File transfer</translation>
    </message>
    <message>
        <source>用 XMODEM、YMODEM、ZMODEM 收发文件</source>
        <translation>Send and receive files with XMODEM, YMODEM, ZMODEM</translation>
    </message>
    <message>
        <source>请先打开串口</source>
        <translation>Open the port first</translation>
    </message>
    <message>
        <source>内核的控制台在使用这个串口：以另一速率直接打开会让它乱码，发送的内容也会到达它。只有点击“打开”才会打开它。</source>
        <translation>The kernel&apos;s console uses this port: a raw open at another speed garbles it, and what is sent reaches it. It is opened only by a click on 打开.</translation>
    </message>
    <message>
        <source>RFC 2217 不能设置 RS-485 模式</source>
        <translation>no RS-485 mode through RFC 2217</translation>
    </message>
    <message>
        <source>原始 TCP 端口没有 RS-485 模式</source>
        <translation>no RS-485 mode over raw TCP</translation>
    </message>
    <message>
        <source>原始 TCP：无法发送线路设置，远端保持它自己的设置。</source>
        <translation>Raw TCP: line settings cannot be sent; the far end keeps its own.</translation>
    </message>
    <message>
        <source>服务器没有回应 Telnet 选项协商，线路设置没有发送：它可能不是 RFC 2217 服务器，可改用 tcp://</source>
        <translation>The server did not answer the Telnet option negotiation, so no line settings were sent: it may not be an RFC 2217 server; try tcp://</translation>
    </message>
    <message>
        <source>服务器拒绝了 RFC 2217 的串口选项，线路设置没有发送。</source>
        <translation>The server refused RFC 2217&apos;s com-port option; no line settings were sent.</translation>
    </message>
    <message>
        <source>%1：服务器设为 %2</source>
        <translation>%1: the server set %2</translation>
    </message>
    <message>
        <source>服务器未确认：%1（仍已发送）</source>
        <translation>The server did not confirm: %1 (sent all the same)</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>正在连接…</source>
        <translation>connecting…</translation>
    </message>
    <message>
        <source>创建这个伪终端的程序已将它关闭；它的编号现在可能属于另一个程序，所以不会自动再打开。</source>
        <translation>The program that made this pseudo-terminal closed it; its number may now belong to another program, so it is not opened again by itself.</translation>
    </message>
    <message>
        <source>这个名称下现在是另一个设备（%1）；正在等待拔下的那个。点击“打开”即可使用它。</source>
        <translation>Another device is at this name now (%1); waiting for the one that was unplugged. Click 打开 to use it.</translation>
    </message>
    <message>
        <source>什么也没有发送：窗口等待期间，发送只会在拔下的那个设备上打开串口。</source>
        <translation>Nothing was sent: while the window waits, a send opens the port only on the device that was unplugged.</translation>
    </message>
    <message>
        <source>自动发送跳过 %1 次：上一次发送还在排队；已写出 %2 字节</source>
        <translation>auto-send skipped %1 times: the last send was still queued; %2 bytes written</translation>
    </message>
    <message>
        <source>终端</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>在端口上打开一个终端</source>
        <translation>Open a terminal on the port</translation>
    </message>
</context>
<context>
    <name>TfrmPlot</name>
    <message>
        <source>波形显示</source>
        <translation>Plot</translation>
    </message>
    <message>
        <source>波形</source>
        <translation>Plot</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>光标读数</source>
        <translation>Cursor values</translation>
    </message>
    <message>
        <source>导出...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv);;PNG 图片 (*.png)</source>
        <translation>CSV files (*.csv);;PNG images (*.png)</translation>
    </message>
    <message>
        <source>数据格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>二进制浮点</source>
        <translation>Binary float</translation>
    </message>
    <message>
        <source>Modbus 寄存器</source>
        <translation>Modbus registers</translation>
    </message>
    <message>
        <source>有符号</source>
        <translation>Signed</translation>
    </message>
    <message>
        <source>寄存器按有符号 16 位数读取</source>
        <translation>Read the registers as signed 16-bit numbers</translation>
    </message>
    <message>
        <source>横轴</source>
        <translation>X axis</translation>
    </message>
    <message>
        <source>时间(秒)</source>
        <translation>Time (s)</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>Set number</translation>
    </message>
    <message>
        <source>显示时长</source>
        <translation>Span</translation>
    </message>
    <message>
        <source>1 秒</source>
        <translation>1 s</translation>
    </message>
    <message>
        <source>2 秒</source>
        <translation>2 s</translation>
    </message>
    <message>
        <source>5 秒</source>
        <translation>5 s</translation>
    </message>
    <message>
        <source>10 秒</source>
        <translation>10 s</translation>
    </message>
    <message>
        <source>30 秒</source>
        <translation>30 s</translation>
    </message>
    <message>
        <source>1 分钟</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>5 分钟</source>
        <translation>5 min</translation>
    </message>
    <message>
        <source>10 分钟</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>30 分钟</source>
        <translation>30 min</translation>
    </message>
    <message>
        <source>1 小时</source>
        <translation>1 h</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>纵轴自动</source>
        <translation>Auto Y</translation>
    </message>
    <message>
        <source>纵轴最小值</source>
        <translation>Y minimum</translation>
    </message>
    <message>
        <source>纵轴最大值</source>
        <translation>Y maximum</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>最多保留点数</source>
        <translation>Sets kept</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>导出失败：</source>
        <translation>Export failed: </translation>
    </message>
    <message>
        <source>时间(s)</source>
        <translation>Time (s)</translation>
    </message>
    <message>
        <source>组数 %1  跳过 %2  错误 %3  丢弃 %4</source>
        <translation>Sets %1  Skipped %2  Errors %3  Dropped %4</translation>
    </message>
    <message>
        <source>  超出 32 通道的值 %1</source>
        <translation>  Values beyond 32 channels %1</translation>
    </message>
    <message>
        <source>  已暂停</source>
        <translation>  Paused</translation>
    </message>
    <message>
        <source>时间 %1 s</source>
        <translation>Time %1 s</translation>
    </message>
    <message>
        <source>序号 %1</source>
        <translation>Set %1</translation>
    </message>
    <message>
        <source>通道 %1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>寄存器 %1</source>
        <translation>Register %1</translation>
    </message>
    <message>
        <source>暂停(&amp;P)</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>清空(&amp;C)</source>
        <translation>&amp;Clear</translation>
    </message>
    <message>
        <source>导出(&amp;E)...</source>
        <translation>&amp;Export...</translation>
    </message>
    <message>
        <source>继续(&amp;R)</source>
        <translation>&amp;Resume</translation>
    </message>
    <message>
        <source>所需内存</source>
        <translation>Memory needed</translation>
    </message>
    <message>
        <source>约 %1</source>
        <translation>about %1</translation>
    </message>
    <message>
        <source>保留这么多组（%1 个通道）所需的内存</source>
        <translation>The memory this many sets of %1 channels take</translation>
    </message>
</context>
<context>
    <name>TfrmReplies</name>
    <message>
        <source>导入...</source>
        <translation>Import...</translation>
    </message>
    <message>
        <source>导出...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>自动应答</source>
        <translation>Reply rules</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>计数清零</source>
        <translation>Zero counts</translation>
    </message>
</context>
<context>
    <name>TfrmScript</name>
    <message>
        <source>Lua 脚本 (*.lua);;全部文件 (*)</source>
        <translation>Lua scripts (*.lua);;All files (*)</translation>
    </message>
    <message>
        <source>脚本</source>
        <translation>Script</translation>
    </message>
    <message>
        <source>打开...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>脚本内容</source>
        <translation>Script text</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>无法保存 </source>
        <translation>Cannot save </translation>
    </message>
    <message>
        <source>已结束，状态 </source>
        <translation>Ended, status </translation>
    </message>
    <message>
        <source>出错，状态 </source>
        <translation>Failed, status </translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>运行中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>未运行</source>
        <translation>Not running</translation>
    </message>
    <message>
        <source>（未保存）</source>
        <translation>(not saved)</translation>
    </message>
</context>
<context>
    <name>TfrmSendList</name>
    <message>
        <source>导入...</source>
        <translation>Import...</translation>
    </message>
    <message>
        <source>导出...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation>Port closed</translation>
    </message>
    <message>
        <source>串口已断开</source>
        <translation>Port lost</translation>
    </message>
    <message>
        <source>发送失败</source>
        <translation>Send failed</translation>
    </message>
    <message>
        <source>发送失败：</source>
        <translation>Send failed: </translation>
    </message>
    <message>
        <source>多条发送</source>
        <translation>Send list</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>顺序发送</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>循环</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>Rounds</translation>
    </message>
    <message>
        <source>等待应答</source>
        <translation>Wait for answer</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>没有选用的条目</source>
        <translation>No item is ticked for use</translation>
    </message>
    <message>
        <source>运行中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>  第 %1</source>
        <translation>  round %1</translation>
    </message>
    <message>
        <source> 轮  第 %1 条</source>
        <translation>  item %1</translation>
    </message>
    <message>
        <source>  应答 %1  超时 %2</source>
        <translation>  answers %1  time-outs %2</translation>
    </message>
    <message>
        <source>（最近超时：第 %1 条）</source>
        <translation> (last time-out: item %1)</translation>
    </message>
</context>
<context>
    <name>TfrmTerminal</name>
    <message>
        <source>终端</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>文本文件 (*.txt *.log);;所有文件 (*)</source>
        <translation>Text files (*.txt *.log);;All files (*)</translation>
    </message>
    <message>
        <source>粘贴 %1 行到设备？</source>
        <translation>Paste %1 lines to the device?</translation>
    </message>
    <message>
        <source>编码</source>
        <translation>Encoding</translation>
    </message>
    <message>
        <source>退格键</source>
        <translation>Backspace sends</translation>
    </message>
    <message>
        <source>本地回显</source>
        <translation>Local echo</translation>
    </message>
    <message>
        <source>行模式</source>
        <translation>Line mode</translation>
    </message>
    <message>
        <source>时间戳</source>
        <translation>Timestamps</translation>
    </message>
    <message>
        <source>回滚行数</source>
        <translation>Scrollback rows</translation>
    </message>
    <message>
        <source>配色</source>
        <translation>Colours</translation>
    </message>
    <message>
        <source>跟随桌面</source>
        <translation>Follow desktop</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>清屏</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>复位终端</source>
        <translation>Reset terminal</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>正则表达式</source>
        <translation>Regular expression</translation>
    </message>
    <message>
        <source>忽略大小写</source>
        <translation>Ignore case</translation>
    </message>
    <message>
        <source>导出...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Log to file</translation>
    </message>
    <message>
        <source>回滚</source>
        <translation>Scrollback</translation>
    </message>
    <message>
        <source>终端屏幕</source>
        <translation>Terminal screen</translation>
    </message>
    <message>
        <source>查找：</source>
        <translation>Find: </translation>
    </message>
    <message>
        <source>%1 / %2 处</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>记录到文件失败：</source>
        <translation>Logging failed: </translation>
    </message>
    <message>
        <source>记录到 </source>
        <translation>Logging to </translation>
    </message>
</context>
<context>
    <name>TfrmTraffic</name>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>日志 (*.log *.txt)</source>
        <translation>Log (*.log *.txt)</translation>
    </message>
    <message>
        <source>导出...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Log to file</translation>
    </message>
    <message>
        <source>报文记录</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>帧间隔(ms)</source>
        <translation>Frame gap (ms)</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>收</source>
        <translation>RX</translation>
    </message>
    <message>
        <source>发</source>
        <translation>TX</translation>
    </message>
    <message>
        <source>CRC错误</source>
        <translation>CRC errors</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>最多保留行数</source>
        <translation>Rows kept</translation>
    </message>
    <message>
        <source>保留 %1 行，丢弃 %2 行，收 %3 字节，发 %4 字节</source>
        <translation>%1 rows kept, %2 dropped, %3 bytes received, %4 bytes sent</translation>
    </message>
    <message>
        <source>，记录到文件略去 %1 行</source>
        <translation>, %1 rows left out of the log</translation>
    </message>
    <message>
        <source>记录到文件失败：</source>
        <translation>Logging failed: </translation>
    </message>
    <message>
        <source>无法写入 </source>
        <translation>Cannot write </translation>
    </message>
    <message>
        <source>筛选</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>所选报文</source>
        <translation>Selected frame</translation>
    </message>
</context>
<context>
    <name>TfrmTransfer</name>
    <message>
        <source>“%1”已存在，覆盖吗？</source>
        <translation>“%1” exists already. Overwrite it?</translation>
    </message>
    <message>
        <source>文件传输</source>
        <translation>File transfer</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>Receive</translation>
    </message>
    <message>
        <source>协议</source>
        <translation>Protocol</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>添加...</source>
        <translation>Add...</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>去掉末尾 0x1A</source>
        <translation>Drop trailing 0x1A</translation>
    </message>
    <message>
        <source>详细记录</source>
        <translation>Trace each block</translation>
    </message>
    <message>
        <source>字节/秒</source>
        <translation>Bytes/s</translation>
    </message>
    <message>
        <source>行延时(ms)</source>
        <translation>Line delay (ms)</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>ZMODEM 需要 lrzsz（未找到 %1）</source>
        <translation>ZMODEM needs lrzsz (%1 not found)</translation>
    </message>
    <message>
        <source>请先添加要发送的文件</source>
        <translation>Add the files to send first</translation>
    </message>
    <message>
        <source>%1 一次只能发送一个文件</source>
        <translation>%1 sends one file at a time</translation>
    </message>
    <message>
        <source>接收文件夹不存在</source>
        <translation>The receive folder does not exist</translation>
    </message>
    <message>
        <source>请填写接收的文件名</source>
        <translation>Enter the name of the file to receive</translation>
    </message>
    <message>
        <source>%1 字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>剩余 %1 s</source>
        <translation>%1 s left</translation>
    </message>
    <message>
        <source>重试 %1</source>
        <translation>retries %1</translation>
    </message>
</context>
<context>
    <name>Transfer</name>
    <message>
        <source>原始数据</source>
        <translation>Raw data</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>done</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>对方取消了传输</source>
        <translation>the other side cancelled</translation>
    </message>
    <message>
        <source>对方没有开始</source>
        <translation>the other side did not start</translation>
    </message>
    <message>
        <source>对方没有应答</source>
        <translation>the other side did not answer</translation>
    </message>
    <message>
        <source>重试次数过多</source>
        <translation>too many retries</translation>
    </message>
    <message>
        <source>块号错乱</source>
        <translation>blocks out of sequence</translation>
    </message>
    <message>
        <source>文件头无效</source>
        <translation>invalid file header</translation>
    </message>
    <message>
        <source>文件出错</source>
        <translation>file error</translation>
    </message>
    <message>
        <source>lrzsz 出错退出</source>
        <translation>lrzsz ended with an error</translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation>the port was closed</translation>
    </message>
    <message>
        <source>无法读取文件</source>
        <translation>cannot read the file</translation>
    </message>
    <message>
        <source>文件名不可用</source>
        <translation>unusable file name</translation>
    </message>
    <message>
        <source>同名的不是普通文件</source>
        <translation>something other than a file has that name</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>not enough disk space</translation>
    </message>
    <message>
        <source>无法创建文件</source>
        <translation>cannot create the file</translation>
    </message>
    <message>
        <source>写入文件出错</source>
        <translation>cannot write the file</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>the file exists already</translation>
    </message>
    <message>
        <source>无法改名</source>
        <translation>cannot rename the file</translation>
    </message>
</context>
</TS>
