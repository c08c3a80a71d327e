<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>TModbusWaveParser</name>
    <message>
        <source>寄存器 %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TWaveStore</name>
    <message>
        <source>时间(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通道 %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>校验结果：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收字节数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>剪切</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CS校验</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>计数清零</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空接收区</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BMP描点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>把收到的像素数据打印在屏幕上</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>报文</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>多条发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>波形</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>把收到的数值画成曲线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>波特率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校验位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收发</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ASC码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>带空格显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送新行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>定时发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>间隔(毫秒)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据接收区</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据发送区</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>图高</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>图宽</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program that made this pseudo-terminal closed it; its number may now belong to another program, so it is not opened again by itself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another device is at this name now (%1); waiting for the one that was unplugged. Click 打开 to use it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was sent: while the window waits, a send opens the port only on the device that was unplugged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>系统控制台</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送失败：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口已断开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送字节数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已发送：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>记录到文件失败：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开串口失败 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口已打开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文本类型|*.txt|全部支持类型|*.txt;*.c;*.pas;*.cpp;*.ini;*.log;*.html;*.htm;*.xml</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmPlot</name>
    <message>
        <source>波形显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>波形</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通道</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>光标读数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv);;PNG 图片 (*.png)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据格式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>二进制浮点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modbus 寄存器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>有符号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>寄存器按有符号 16 位数读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>横轴</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间(秒)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示时长</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 分钟</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 分钟</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 分钟</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 分钟</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 小时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>纵轴自动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>纵轴最小值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>纵轴最大值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最大</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最多保留点数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂停</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>继续</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出失败：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>组数 %1  跳过 %2  错误 %3  丢弃 %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  超出 32 通道的值 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  已暂停</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间 %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序号 %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
