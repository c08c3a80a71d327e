<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
        <translation>Auto send</translation>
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
        <source>The program that made this pseudo-terminal closed it; its number may now belong to another program, so it is not opened again by itself.</source>
        <translation>The program that made this pseudo-terminal closed it; its number may now belong to another program, so it is not opened again by itself.</translation>
    </message>
    <message>
        <source>Another device is at this name now (%1); waiting for the one that was unplugged. Click 打开 to use it.</source>
        <translation>Another device is at this name now (%1); waiting for the one that was unplugged. Click Open to use it.</translation>
    </message>
    <message>
        <source>Nothing was sent: while the window waits, a send opens the port only on the device that was unplugged.</source>
        <translation>Nothing was sent: while the window waits, a send opens the port only on the device that was unplugged.</translation>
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
        <source>The kernel&apos;s console uses this port: a raw open at another speed garbles it, and what is sent reaches it. It is opened only by a click on 打开.</source>
        <translation>The kernel&apos;s console uses this port: a raw open at another speed garbles it, and what is sent reaches it. It is opened only by a click on Open.</translation>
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
        <source>Raw TCP: line settings cannot be sent; the far end keeps its own.</source>
        <translation>Raw TCP: line settings cannot be sent; the far end keeps its own.</translation>
    </message>
    <message>
        <source>The server did not confirm: %1 (sent all the same)</source>
        <translation>The server did not confirm: %1 (sent all the same)</translation>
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
        <translation>Sets %1  skipped %2  errors %3  dropped %4</translation>
    </message>
    <message>
        <source>  超出 32 通道的值 %1</source>
        <translation>  values beyond 32 channels %1</translation>
    </message>
    <message>
        <source>  已暂停</source>
        <translation>  paused</translation>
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
</context>
</TS>
